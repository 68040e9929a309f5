#include "msDocxImport.h"

#include "markup/msParagraphMarks.h"
#include "model/msBookPaths.h"
#include "model/msProject.h"
#include "model/msSafeFile.h"
#include "model/msText.h"
#include "msDocxXml.h"

#include <algorithm>
#include <array>

namespace {

const std::string DocumentPart = "word/document.xml";
const std::string StylesPart = "word/styles.xml";
const std::string CorePropertiesPart = "docProps/core.xml";

// Reading the document is most of the work; the rest is building and saving.
constexpr int ReadShare = 90;
constexpr int BuiltShare = 95;

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The lower-cased, trimmed heading text, or empty when it is longer than a title may be.
std::string TitleKey(const std::string& text) {
    std::string key = LowerAscii(Trim(text));
    return key.size() <= 60 ? key : std::string();
}

// Text that is nothing but the divider line of the combined view (and spaces):
// kept in a scene, it would stop the chapter from being shown combined.
bool IsDividerText(const std::string& plain) {
    const std::string divider = DividerLine();
    if (plain.find(divider) == std::string::npos) return false;
    const std::string dash = "\u2500";
    for (size_t i = 0; i < plain.size();) {
        if (plain.compare(i, dash.size(), dash) == 0)
            i += dash.size();
        else if (plain[i] == ' ' || plain[i] == '\t')
            ++i;
        else
            return false;
    }
    return true;
}

// A chunk source over a package part that also reports how far reading has come.
TChunkSource PartChunks(TDocxPackage::TPart& part, TImportProgress progress) {
    return [&part, progress = std::move(progress), shown = -1](QByteArray& chunk) mutable {
        chunk.resize(1 << 16);
        const size_t n = part.Read(chunk.data(), size_t(chunk.size()));
        chunk.resize(qsizetype(n));
        if (progress && part.ClaimedSize() > 0) {
            const int percent = int(std::min<uint64_t>(part.BytesRead(), part.ClaimedSize()) * ReadShare /
                                    part.ClaimedSize());
            if (percent != shown) progress(shown = percent);
        }
        return n > 0;
    };
}

// The collected text of the current element, whatever is nested inside it.
QString ElementText(TPartXml& xml) {
    QString text;
    const int depth = xml.Depth();
    while (xml.Next() != QXmlStreamReader::EndDocument) {
        if (xml.Token() == QXmlStreamReader::Characters) text += xml.Text();
        if (xml.Token() == QXmlStreamReader::EndElement && xml.Depth() == depth) break;
    }
    return text;
}

// A level 1..9 from an outline level's value (0-based), else 0.
int32_t OutlineLevel(QStringView value) {
    const int32_t v = WholeNumber(value, -1);
    return v >= 0 && v <= 8 ? v + 1 : 0;
}

class TBookBuilder {
public:
    TBookBuilder(TMsProject& project, const TDocxImportOptions& options, TDocxImportStats& stats)
        : Project(project), Options(options), Stats(stats) {}

    void Build(const TDocParas& paras) {
        FindChapters(paras);
        for (const TDocPara& para : paras)
            Add(para);
        EndScene();
        if (Before) Before->SetText(BeforeText);
        if (!Stats.Author.empty()) Project.SetAuthor(Stats.Author);
    }

private:
    void FindChapters(const TDocParas& paras) {
        std::array<bool, 10> used{};
        for (const TDocPara& p : paras)
            if (p.Level > 0 && !p.Plain.empty() && !IsPartTitle(p.Plain)) used[size_t(p.Level)] = true;
        ChapterLevel = used[1] ? 1 : used[2] ? 2 : 0;
        FromWords = ChapterLevel == 0 && std::any_of(paras.begin(), paras.end(), [](const TDocPara& p) {
                        return IsChapterTitle(p.Plain);
                    });
        if (ChapterLevel > 0) {
            Stats.FoundFrom = "Heading " + std::to_string(ChapterLevel) + " paragraphs";
        } else if (FromWords) {
            Stats.FoundFrom = "lines beginning \"Chapter\"";
        } else {
            Stats.FoundFrom = "none found: everything is in one chapter";
            Chapter = Project.AddChapter("Chapter 1", -1);
            ++Stats.Chapters;
        }
    }

    bool StartsPart(const TDocPara& p) const {
        return !p.Plain.empty() && IsPartTitle(p.Plain) && (p.Level > 0 || FromWords);
    }

    bool StartsChapter(const TDocPara& p) const {
        if (ChapterLevel > 0) return p.Level == ChapterLevel && !p.Plain.empty();
        return FromWords && IsChapterTitle(p.Plain);
    }

    void Add(const TDocPara& p) {
        if (StartsPart(p)) {
            EndScene();
            Project.AddPart(p.Plain, -1);
            ++Stats.Parts;
            Chapter = nullptr;
            PartTitle = p.Plain;
        } else if (StartsChapter(p)) {
            EndScene();
            PartTitle.clear();
            Chapter = Project.AddChapter(p.Plain, -1);
            ++Stats.Chapters;
        } else if (p.Level > 0) {
            // A lesser heading stays in the scene as a flush, bold line.
            if (p.Plain.empty()) return;
            AddLine("<- " + p.BoldMarkup, p.BoldTangled);
        } else if (p.Plain.empty()) {
            if (p.Rule)
                EndScene();
            else if (Options.EmptyLinesEndScenes)
                EndScene();
            else if (!Pending.empty())
                Pending.emplace_back();
        } else if (IsBreakLine(p.Plain) || IsDividerText(p.Plain)) {
            EndScene();
        } else {
            AddLine(p.Centred ? "-> " + p.Markup + " <-" : p.Markup, p.Tangled);
        }
    }

    void AddLine(std::string line, bool tangled) {
        Pending.push_back(std::move(line));
        ++Stats.Paragraphs;
        if (tangled) ++Stats.Tangled;
    }

    void EndScene() {
        while (!Pending.empty() && Trim(Pending.back()).empty())
            Pending.pop_back();
        if (Pending.empty()) return;
        std::string text;
        for (size_t i = 0; i < Pending.size(); ++i) {
            if (i > 0) text += '\n';
            text += Pending[i];
        }
        Pending.clear();
        if (Trim(text).empty()) return;
        if (!Chapter && !PartTitle.empty()) {
            Project.Unused()->AddScene("After " + PartTitle, -1)->SetText(AddFirstLineMark(text));
        } else if (Chapter) {
            Chapter->AddScene("Scene " + std::to_string(Chapter->GetChildCount() + 1), -1)
                ->SetText(AddFirstLineMark(text));
            ++Stats.Scenes;
        } else if (!Before) {
            // Text before the first chapter: one scene, its later pieces added unmarked.
            Before = Project.Unused()->AddScene("Before the first chapter", -1);
            BeforeText = AddFirstLineMark(text);
        } else {
            BeforeText += "\n" + text;
        }
    }

    TMsProject& Project;
    const TDocxImportOptions& Options;
    TDocxImportStats& Stats;
    int ChapterLevel = 0;
    bool FromWords = false;
    TMsNode* Chapter = nullptr;
    std::string PartTitle;
    std::vector<std::string> Pending;
    TMsNode* Before = nullptr;
    std::string BeforeText;
};

void ReadCoreProperties(TPartXml& xml, TDocxImportStats& stats) {
    while (xml.Next() != QXmlStreamReader::EndDocument) {
        if (xml.Token() != QXmlStreamReader::StartElement || xml.Depth() != 2) continue;
        const QStringView name = xml.Name();
        if (name == u"title")
            stats.Title = Trim(ElementText(xml).toStdString());
        else if (name == u"creator")
            stats.Author = Trim(ElementText(xml).toStdString());
        else
            xml.SkipElement();
    }
}

// Parts whose damage is no reason to refuse the document: read when they can be.
template <typename TRead>
void ReadOptionalPart(const TDocxPackage& package, const std::string& name, TRead read) {
    if (!package.Has(name)) return;
    try {
        TDocxPackage::TPart part = package.Open(name, MaxOtherPartBytes);
        TPartXml xml(name, PartChunks(part, {}));
        read(xml);
    } catch (const EDocxDamaged&) {
    }
}

} // namespace

bool IsChapterTitle(const std::string& text) {
    const std::string key = TitleKey(text);
    return StartsWith(key, "chapter ") || StartsWith(key, "prologue:") || StartsWith(key, "epilogue:") ||
           key == "prologue" || key == "epilogue";
}

bool IsPartTitle(const std::string& text) {
    const std::string key = TitleKey(text);
    if (!StartsWith(key, "part ")) return false;
    const std::string rest = Trim(key.substr(5));
    size_t n = 0;
    while (n < rest.size() && ((rest[n] >= '0' && rest[n] <= '9') || (rest[n] >= 'a' && rest[n] <= 'z')))
        ++n;
    const std::string word = rest.substr(0, n);
    if (word.empty()) return false;
    if (word[0] >= '0' && word[0] <= '9') return word.find_first_not_of("0123456789") == std::string::npos;
    static const char* const words[] = {"one",     "two",    "three", "four",   "five",   "six",
                                        "seven",   "eight",  "nine",  "ten",    "eleven", "twelve",
                                        "first",   "second", "third", "fourth", "fifth",  "sixth",
                                        "seventh", "eighth", "ninth", "tenth",  "last",   "final"};
    for (const char* w : words)
        if (word == w) return true;
    return word.find_first_not_of("cilvx") == std::string::npos;
}

TStyleMap ReadStyleMap(TPartXml& xml) {
    TStyleMap styles;
    while (xml.Next() != QXmlStreamReader::EndDocument) {
        if (xml.Token() != QXmlStreamReader::StartElement || xml.Depth() != 2) continue;
        if (xml.Name() != u"style" || xml.Attribute(u"type") != u"paragraph") {
            xml.SkipElement();
            continue;
        }
        const QString id = xml.Attribute(u"styleId").toString();
        QString name;
        bool seenName = false, seenProps = false, seenOutline = false;
        int32_t outline = 0;
        // The style's children: its first name, and the first outlineLvl of its first pPr.
        while (xml.Next() != QXmlStreamReader::EndDocument) {
            if (xml.Token() == QXmlStreamReader::EndElement && xml.Depth() == 2) break;
            if (xml.Token() != QXmlStreamReader::StartElement) continue;
            const QStringView child = xml.Name();
            if (xml.Depth() == 3 && child == u"name" && !seenName) {
                seenName = true;
                name = xml.Attribute(u"val").toString().toLower();
            } else if (xml.Depth() == 3 && child == u"pPr" && !seenProps) {
                seenProps = true;
                continue;
            } else if (xml.Depth() == 4 && seenProps && child == u"outlineLvl" && !seenOutline) {
                seenOutline = true;
                outline = OutlineLevel(xml.Attribute(u"val"));
            }
            xml.SkipElement();
        }
        int32_t level = 0;
        if (name.size() == 9 && name.startsWith(u"heading ") && name[8] >= u'1' && name[8] <= u'9')
            level = name[8].unicode() - u'0';
        else
            level = outline;
        if (level > 0 && !styles.contains(id)) styles.insert(id, level);
    }
    return styles;
}

TDocParas ReadBodyParagraphs(TPartXml& xml, const TStyleMap& styles) {
    struct TFrame {
        bool Alternate = false; // mc:AlternateContent: only its first mc:Fallback is read
        bool FallbackRead = false;
    };
    TDocParas paras;
    std::vector<TFrame> open; // the elements of the body being descended into
    bool seenBody = false;
    while (xml.Next() != QXmlStreamReader::EndDocument) {
        if (xml.Token() == QXmlStreamReader::EndElement) {
            if (!open.empty()) open.pop_back();
            continue;
        }
        if (xml.Token() != QXmlStreamReader::StartElement) continue;
        const QStringView name = xml.Name();
        if (open.empty()) {
            if (xml.Depth() == 1) continue; // the document element
            if (name == u"body" && xml.Depth() == 2 && !seenBody) {
                seenBody = true;
                open.push_back({});
            } else {
                xml.SkipElement();
            }
            continue;
        }
        TFrame& parent = open.back();
        if (parent.Alternate) {
            if (name == u"Fallback" && !parent.FallbackRead) {
                parent.FallbackRead = true;
                open.push_back({});
            } else {
                xml.SkipElement();
            }
        } else if (name == u"p") {
            paras.push_back(ReadParagraph(xml, styles));
        } else if (name == u"sectPr") {
            xml.SkipElement();
        } else {
            // Tables, rows, cells, content controls: their paragraphs are read in order.
            open.push_back({name == u"AlternateContent"});
        }
    }
    if (!seenBody) throw EMsImport("This Word document has no text.");
    return paras;
}

void BuildBook(const TDocParas& paras, TMsProject& project, const TDocxImportOptions& options,
               TDocxImportStats& stats) {
    TBookBuilder(project, options, stats).Build(paras);
}

void ImportDocx(const TDocxPackage& package, TMsProject& project, const TDocxImportOptions& options,
                TDocxImportStats& stats, const TImportProgress& progress) {
    stats = {};
    if (!package.Has(DocumentPart)) throw EMsImport("This file is not a Word (.docx) document.");
    TStyleMap styles;
    ReadOptionalPart(package, StylesPart, [&](TPartXml& xml) { styles = ReadStyleMap(xml); });
    ReadOptionalPart(package, CorePropertiesPart, [&](TPartXml& xml) {
        TDocxImportStats read;
        ReadCoreProperties(xml, read);
        stats.Title = read.Title;
        stats.Author = read.Author;
    });
    TDocParas paras;
    {
        TDocxPackage::TPart part = package.Open(DocumentPart, MaxDocumentPartBytes);
        TPartXml xml(DocumentPart, PartChunks(part, progress));
        paras = ReadBodyParagraphs(xml, styles);
        xml.ReadToEnd();
    }
    BuildBook(paras, project, options, stats);
    if (progress) progress(BuiltShare);
}

void ImportDocx(const std::string& documentPath, TMsProject& project, const TDocxImportOptions& options,
                TDocxImportStats& stats, const TImportProgress& progress) {
    ImportDocx(TDocxPackage::OpenFile(documentPath), project, options, stats, progress);
}

std::string ImportedBookName(const std::string& documentPath) {
    return BookNameOf(documentPath);
}

std::string ImportedBookPath(const std::string& documentPath) {
    const std::string name = ImportedBookName(documentPath);
    const auto slash = documentPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : documentPath.substr(0, slash + 1);
    std::string path = folder + name + ".aqproj";
    for (int n = 2; PathExists(path); ++n)
        path = folder + name + " " + std::to_string(n) + ".aqproj";
    return path;
}

TImportedBook ImportDocxAsBook(const std::string& documentPath, const std::string& bookPath,
                               const std::string& title, const TDocxImportOptions& options,
                               const std::string& fontName, int32_t fontSize,
                               const TImportProgress& progress) {
    CheckNewBookPath(bookPath);
    TImportedBook book;
    TMsProject project;
    project.SetTitle(title);
    ImportDocx(documentPath, project, options, book.Stats, progress);
    project.SetFontName(fontName);
    project.SetFontSize(fontSize);
    book.HasUnused = project.Unused()->GetChildCount() > 0;
    CreateBookFolder(project, bookPath);
    book.Path = bookPath;
    if (progress) progress(100);
    return book;
}

std::string ImportReport(const std::string& documentPath, const TImportedBook& book) {
    const TDocxImportStats& s = book.Stats;
    std::string report = "\"" + ExtractFileName(documentPath) + "\" is now a book with " +
                         std::to_string(s.Chapters) + " chapter(s) and " + std::to_string(s.Scenes) +
                         " scene(s).";
    if (s.Parts > 0) report += " It is in " + std::to_string(s.Parts) + " part(s).";
    report += "\n\nChapters found from: " + s.FoundFrom + ".";
    if (book.HasUnused)
        report += "\n\nText that wasn't in a chapter (a title page, say) is in Unused Material.";
    if (s.Tangled > 0)
        report += "\n\nIn " + std::to_string(s.Tangled) +
                  " paragraph(s) the italic or bold was too tangled to keep, so they are plain.";
    report += "\n\nThe book is saved as:\n" + book.Path;
    return report;
}
