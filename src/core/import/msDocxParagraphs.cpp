#include "msDocxParagraphs.h"

#include "lifecycle/msWordCounts.h"
#include "markup/msParagraphMarks.h"
#include "model/msText.h"
#include "msDocxPackage.h"
#include "msDocxXml.h"

#include <algorithm>
#include <utility>

namespace aq {

void TRunCollector::Add(QStringView text, TFmt format) {
    Text.append(text);
    Flags.insert(Flags.end(), static_cast<size_t>(text.size()), format);
}

namespace {

// Spaces, tabs and line ends at both ends go, with their formats: a paragraph is
// stored trimmed, and markers must not end up around spaces that are dropped.
void TrimCollected(QString& text, std::vector<TFmt>& flags) {
    qsizetype start = 0, end = text.size();
    while (start < end && text[start].unicode() <= 0x20)
        ++start;
    while (end > start && text[end - 1].unicode() <= 0x20)
        --end;
    text = text.mid(start, end - start);
    flags = std::vector<TFmt>(flags.begin() + start, flags.begin() + end);
}

enum TMode : uint8_t {
    mWalk,      // a container: its runs are collected, its other elements walked in turn
    mSkip,      // passed by with everything inside
    mAlternate, // mc:AlternateContent: only its first mc:Fallback is read
    mRun,       // a run: its own children give text, breaks and properties
    mRunProps,  // the run's rPr
    mParaProps, // the paragraph's pPr
    mText,      // a t element: every character inside is text
};

struct TFrame {
    TMode Mode;
    bool InChoice = false;     // inside an mc:Choice, which is never read
    bool FallbackRead = false; // mAlternate: its Fallback has been met
    // Whether notes, pictures and text boxes in here are counted: not in deleted
    // text, and of an mc:AlternateContent's branches (the same content twice)
    // only in the first.
    bool Counted = true;
    bool Alternate = false;   // the element is an mc:AlternateContent, read or not
    bool BranchTaken = false; // Alternate: its first branch has begun
};

// Text of a run whose format is known only once the whole run is read: the
// run's own properties, and its character style.
struct TRunState {
    bool SeenProps = false, SeenStyle = false;
    TRunFormat Own;
    QString Style;
};

// Collected text [From, To) and the format its run gives it, before the
// paragraph's style is known to lie beneath.
struct TSpan {
    qsizetype From, To;
    TRunFormat Format;
};

// The paragraph reader: one p element, streamed. The element stack stands for
// the recursive walk over runs and containers.
class TParagraphReader {
public:
    TParagraphReader(TPartXml& xml, const TDocxStyles& styles) : Xml(xml), Styles(styles) {}

    TDocPara Read() {
        Frames.push_back({mWalk});
        NoteRuleShape(false);
        while (!Frames.empty()) {
            switch (Xml.Next()) {
            case QXmlStreamReader::StartElement:
                Start();
                break;
            case QXmlStreamReader::EndElement:
                if (Frames.back().Mode == mRun) EndRun();
                Frames.pop_back();
                break;
            case QXmlStreamReader::Characters:
                if (Frames.back().Mode == mText) AddRunText(Xml.Text());
                break;
            case QXmlStreamReader::EndDocument:
                return {}; // cannot happen: a part that ends inside an element is refused
            default:
                break;
            }
        }
        return Finish();
    }

private:
    void NoteRuleShape(bool inChoice) {
        if (!inChoice && !Para.Rule && Xml.Attribute(u"hr") == u"t") Para.Rule = true;
    }

    // What the paragraph holds that the book cannot: notes' anchors, pictures, text boxes.
    void NoteContent(QStringView name) {
        if (name == u"footnoteReference")
            Para.NoteRefs.push_back({TDocNoteRef::nrFootnote, Xml.Attribute(u"id").toString()});
        else if (name == u"endnoteReference")
            Para.NoteRefs.push_back({TDocNoteRef::nrEndnote, Xml.Attribute(u"id").toString()});
        else if (name == u"commentReference")
            Para.NoteRefs.push_back({TDocNoteRef::nrComment, Xml.Attribute(u"id").toString()});
        else if (name == u"pic" || name == u"imagedata")
            ++Para.Pictures;
        else if (name == u"txbxContent")
            ++Para.TextBoxes;
    }

    void Start() {
        const TFrame parent = Frames.back();
        const QStringView name = Xml.Name();
        NoteRuleShape(parent.InChoice);
        TFrame frame{mSkip, parent.InChoice};
        frame.Counted = parent.Counted && !(parent.Alternate && parent.BranchTaken) && name != u"del" &&
                        name != u"moveFrom";
        if (parent.Alternate) Frames.back().BranchTaken = true;
        frame.Alternate = name == u"AlternateContent";
        if (frame.Counted) NoteContent(name);
        switch (parent.Mode) {
        case mWalk:
            frame.Mode = WalkChild(name);
            break;
        case mAlternate:
            if (name == u"Fallback" && !parent.FallbackRead) {
                Frames.back().FallbackRead = true;
                frame.Mode = mWalk;
            } else if (name == u"Choice") {
                frame.InChoice = true;
            }
            break;
        case mRun:
            frame.Mode = RunChild(name);
            break;
        case mRunProps:
            if (name == u"rStyle") {
                if (!std::exchange(Run.SeenStyle, true)) Run.Style = Xml.Attribute(u"val").toString();
            } else {
                ReadRunProperty(Xml, Run.Own);
            }
            break;
        case mParaProps:
            ParagraphProperty(name);
            break;
        case mText:
            frame.Mode = mText;
            break;
        case mSkip:
            break;
        }
        Frames.push_back(frame);
    }

    TMode WalkChild(QStringView name) {
        if (name == u"r") {
            Run = {};
            RunSpans.clear();
            return mRun;
        }
        if (name == u"pPr") {
            // Only the paragraph's own first pPr says anything about it.
            if (Frames.size() == 1 && !SeenParaProps) {
                SeenParaProps = true;
                return mParaProps;
            }
            return mSkip;
        }
        // Deleted and moved-away text of tracked changes, and notes' anchors.
        if (name == u"del" || name == u"moveFrom" || name == u"commentRangeStart" ||
            name == u"footnoteReference" || name == u"endnoteReference")
            return mSkip;
        if (name == u"AlternateContent") return mAlternate;
        return mWalk;
    }

    TMode RunChild(QStringView name) {
        if (name == u"rPr") {
            if (Run.SeenProps) return mSkip;
            Run.SeenProps = true;
            return mRunProps;
        }
        if (name == u"t") return mText;
        if (name == u"tab" || name == u"cr") {
            Add(u" ", 0);
        } else if (name == u"br") {
            if (Xml.Attribute(u"type") != u"page") Add(u" ", 0);
        } else if (name == u"noBreakHyphen") {
            AddRunText(u"-");
        }
        // Symbols, field codes, deleted text, drawings and references add nothing.
        return mSkip;
    }

    void ParagraphProperty(QStringView name) {
        if (name == u"pStyle" && !std::exchange(SeenStyle, true)) {
            StyleId = Xml.Attribute(u"val").toString();
        } else if (name == u"outlineLvl" && !std::exchange(SeenOutline, true)) {
            Outline = WholeNumber(Xml.Attribute(u"val"), -1);
        } else if (name == u"jc" && !std::exchange(SeenJustify, true)) {
            Para.Centred = Xml.Attribute(u"val") == u"center";
        } else if (name == u"pBdr") {
            Para.Rule = true;
        }
    }

    // Every character collected passes here, so that no paragraph grows past the limit.
    void Add(QStringView text, TFmt format) {
        for (const QChar c : text)
            if (!c.isLowSurrogate()) ++Chars;
        if (Chars > MaxParagraphChars)
            throw EMsImport("This Word document is too large to import: a paragraph in its part \"" +
                            Xml.PartName() + "\" has more than " + GroupedNumber(MaxParagraphChars) +
                            " characters.");
        Collected.Add(text, format);
    }

    // Text that takes the run's format, known only once the whole run is read.
    void AddRunText(QStringView text) {
        const auto start = Collected.Text.size();
        Add(text, 0);
        // A paragraph is one line: line ends and tabs inside the text are spaces.
        for (qsizetype i = start; i < Collected.Text.size(); ++i)
            if (Collected.Text[i].unicode() < 0x20) Collected.Text[i] = u' ';
        if (!RunSpans.empty() && RunSpans.back().second == start)
            RunSpans.back().second = Collected.Text.size();
        else
            RunSpans.emplace_back(start, Collected.Text.size());
    }

    void EndRun() {
        const TRunFormat format = Run.Own.Over(Styles.CharacterFormat(Run.Style));
        for (const auto& [from, to] : RunSpans)
            Spans.push_back({from, to, format});
    }

    TDocPara Finish() {
        TDocPara& para = Para;
        para.Level = SeenStyle ? Styles.Levels.value(StyleId, 0) : 0;
        if (para.Level == 0 && SeenOutline) para.Level = Outline >= 0 && Outline <= 8 ? Outline + 1 : 0;
        if (para.Level < 1 || para.Level > 9) para.Level = 0;
        // A heading's own look (its size, its colour, its bold) is the heading's.
        const TRunFormat paragraphFormat = para.Level == 0 ? Styles.ParagraphFormat(StyleId) : TRunFormat();
        for (const TSpan& span : Spans) {
            const TFmt format = span.Format.Over(paragraphFormat).Format();
            std::fill(Collected.Flags.begin() + span.From, Collected.Flags.begin() + span.To, format);
        }
        TrimCollected(Collected.Text, Collected.Flags);
        para.Plain = Collected.Text.toStdString();
        para.Divider = IsDividerText(para.Plain);
        if (ShortenDividerRuns(Collected.Text, Collected.Flags)) para.Plain = Collected.Text.toStdString();
        bool lost = false;
        para.Markup = Trim(MarkupFromFormatted(Collected.Text, Collected.Flags, lost));
        para.Tangled = lost && !para.Plain.empty();
        if (para.Level > 0) {
            std::vector<TFmt> bold = Collected.Flags;
            for (TFmt& f : bold)
                f |= fmtBold;
            para.BoldMarkup = Trim(MarkupFromFormatted(Collected.Text, bold, lost));
            para.BoldTangled = lost && !para.Plain.empty();
        }
        return std::move(para);
    }

    TPartXml& Xml;
    const TDocxStyles& Styles;
    TDocPara Para;
    std::vector<TFrame> Frames;
    TRunCollector Collected;
    int64_t Chars = 0;
    TRunState Run;
    std::vector<std::pair<qsizetype, qsizetype>> RunSpans; // [from, to) of the run's own text
    std::vector<TSpan> Spans;
    bool SeenParaProps = false, SeenStyle = false, SeenOutline = false, SeenJustify = false;
    QString StyleId;
    int32_t Outline = -1;
};

} // namespace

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

bool ShortenDividerRuns(QString& text, std::vector<TFmt>& formats) {
    constexpr char16_t dash = u'\u2500';
    const qsizetype keep = qsizetype(QString::fromStdString(DividerLine()).size()) - 1;
    if (!text.contains(QString(keep + 1, QChar(dash)))) return false;
    QString shortened;
    std::vector<TFmt> kept;
    shortened.reserve(text.size());
    kept.reserve(formats.size());
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        run = text[i] == dash ? run + 1 : 0;
        if (run > keep) continue;
        shortened.append(text[i]);
        kept.push_back(formats[size_t(i)]);
    }
    text = std::move(shortened);
    formats = std::move(kept);
    return true;
}

TDocPara ReadParagraph(TPartXml& xml, const TDocxStyles& styles) {
    return TParagraphReader(xml, styles).Read();
}

void ReadParagraphsWithin(TPartXml& xml, const TDocxStyles& styles, const TParagraphSink& each,
                          int32_t* tables) {
    struct TFrame {
        bool Alternate = false; // mc:AlternateContent: only its first mc:Fallback is read
        bool FallbackRead = false;
    };
    std::vector<TFrame> open{{}}; // the element itself, then those being descended into
    while (!open.empty() && xml.Next() != QXmlStreamReader::EndDocument) {
        if (xml.Token() == QXmlStreamReader::EndElement) {
            open.pop_back();
            continue;
        }
        if (xml.Token() != QXmlStreamReader::StartElement) continue;
        const QStringView name = xml.Name();
        TFrame& parent = open.back();
        if (parent.Alternate) {
            if (name == u"Fallback" && !parent.FallbackRead) {
                parent.FallbackRead = true;
                open.push_back({});
            } else {
                xml.SkipElement();
            }
        } else if (name == u"p") {
            each(ReadParagraph(xml, styles));
        } else if (name == u"sectPr") {
            xml.SkipElement();
        } else {
            // Tables, rows, cells, content controls: their paragraphs are read in order.
            if (name == u"tbl" && tables) ++*tables;
            open.push_back({name == u"AlternateContent"});
        }
    }
}

} // namespace aq
