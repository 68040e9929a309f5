/*
 * Finds the words a reader sees in a paragraph of markup, picks out the ones a judge refuses, and
 * provides a Hunspell checker that can act as that judge. ReadText strips the marks and records
 * where each kept unit came from. ParagraphWords scans that text by code point and maps each word
 * back to its span in the paragraph. Misspellings and DocumentMisspellings filter those words
 * through any judge, such as TMsSpeller::IsCorrect. TMsSpeller picks its dictionary and loads the
 * personal list once, in its constructor; afterwards IsCorrect, Suggestions, Learn and Ignore
 * share one mutex over Hunspell, the cache, the personal list and the ignored words.
 */
#include "msSpelling.h"

#include "markup/msParagraphMarks.h"
#include "model/msSafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <hunspell.hxx>

namespace aq {

namespace {

constexpr char16_t PictureSign = u'\u25A3';
constexpr char16_t CurlyApostrophe = u'\u2019';

bool IsApostrophe(char32_t c) {
    return c == u'\'' || c == CurlyApostrophe;
}

bool IsWordLetter(char32_t c) {
    return QChar::isLetter(c) || QChar::isMark(c);
}

// The code point at unit i of s and its length in units.
char32_t CodePointAt(const QString& s, qsizetype i, int& units) {
    const QChar c = s[i];
    // A high surrogate followed by a low one is one code point of two units; a lone surrogate, or
    // one at the end, is returned as one unit, so the scan always moves forward.
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(c, s[i + 1]);
    }
    units = 1;
    return c.unicode();
}

// The paragraph as the reader sees it, and where each of its units came from.
struct TReadText {
    QString Text;
    std::vector<int32_t> From; // paragraph offset of each unit of Text
};

TReadText ReadText(const QString& paragraph) {
    TReadText read;
    // Without marks the read text is the paragraph itself, and each unit maps to its own offset.
    if (!MayHaveMarks(paragraph)) {
        read.Text = paragraph;
        read.From.resize(size_t(paragraph.size()));
        for (int32_t i = 0; i < int32_t(paragraph.size()); ++i)
            read.From[size_t(i)] = i;
        return read;
    }
    // Only the spans that are not marks are kept, and From records where each kept unit sat; if
    // the asterisks of "wo*rd*" are marks, Text is "word" and From is 0, 1, 3, 4.
    for (const TMarkSpan& span : ParagraphSpans(paragraph)) {
        if (span.IsMark) continue;
        read.Text += QStringView(paragraph).mid(span.Start, span.Len);
        for (int32_t i = 0; i < span.Len; ++i)
            read.From.push_back(span.Start + i);
    }
    return read;
}

bool HasNoWords(const QString& paragraph) {
    // The cheap contains check runs first, so IsPictureLine only sees paragraphs that hold the
    // picture sign.
    return paragraph.isEmpty() || (paragraph.contains(PictureSign) && IsPictureLine(paragraph.toStdString()));
}

bool HasDigit(const QString& word) {
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

TWordSpans ParagraphWords(const QString& paragraph) {
    TWordSpans words;
    if (HasNoWords(paragraph)) return words;
    const TReadText read = ReadText(paragraph);
    const QString& s = read.Text;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        int units = 1;
        char32_t c = CodePointAt(s, i, units);
        // A word starts only at a letter or a digit; a combining mark on its own starts none.
        if (!QChar::isLetter(c) && !QChar::isDigit(c)) {
            i += units;
            continue;
        }
        const qsizetype start = i;
        bool letters = false;
        qsizetype end = i;
        while (end < n) {
            c = CodePointAt(s, end, units);
            // Letters, combining marks and digits extend the word; letters records whether any
            // letter appeared, because a run of digits alone, such as "2024", is no word.
            if (IsWordLetter(c) || QChar::isDigit(c)) {
                letters = letters || QChar::isLetter(c);
                end += units;
                continue;
            }
            // An apostrophe joins two letters: don't, o’clock; not a closing quote.
            if (IsApostrophe(c) && end > start && end + 1 < n) {
                int next = 1;
                if (QChar::isLetter(CodePointAt(s, end + 1, next))) {
                    end += 1;
                    continue;
                }
            }
            break;
        }
        i = end;
        // i is already past the run, so a digit-only run is skipped without being scanned again.
        if (!letters) continue;
        TWordSpan word;
        // Start and Len come from From, so the span covers any marks inside the word: for "wo*rd*"
        // Start is 0 and Len is 4 + 1 - 0 = 5, against 4 read units, so HasMarks is true.
        word.Start = read.From[size_t(start)];
        word.Len = read.From[size_t(end - 1)] + 1 - word.Start;
        word.HasMarks = word.Len != int32_t(end - start);
        word.Word = s.mid(start, end - start);
        // Curly apostrophes become straight ones, so the judge and the personal list see one form
        // of each word.
        word.Word.replace(QChar(CurlyApostrophe), u'\'');
        words.push_back(std::move(word));
    }
    return words;
}

TWordSpans Misspellings(const QString& paragraph, const TWordJudge& isCorrect, int32_t typingAt) {
    TWordSpans wrong = ParagraphWords(paragraph);
    std::erase_if(wrong, [&](const TWordSpan& w) {
        // The default typingAt of -1 never matches, since Start + Len is at least 1; the digit
        // test runs before the judge, so digit words never reach the cache.
        return w.Start + w.Len == typingAt || HasDigit(w.Word) || isCorrect(w.Word);
    });
    return wrong;
}

TWordSpans DocumentMisspellings(const QString& text, const TWordJudge& isCorrect) {
    TWordSpans all;
    qsizetype start = 0;
    // The <= also visits the empty paragraph after a final line feed: for "ab\n" the paragraphs
    // are "ab" (start 0) and "" (start 3), and then start becomes 4 and the loop ends.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) end = text.size();
        for (TWordSpan& w : Misspellings(text.mid(start, end - start), isCorrect)) {
            // Misspellings gives offsets within the paragraph, so the paragraph's start in the
            // text is added.
            w.Start += int32_t(start);
            all.push_back(std::move(w));
        }
        start = end + 1;
    }
    return all;
}

// ---- the checker --------------------------------------------------------------------

std::string TMsSpeller::DefaultDictionaryFolder() {
    return "/usr/share/hunspell";
}

std::string TMsSpeller::PersonalListName(const std::string& settingsFolder) {
    return settingsFolder + "/Personal Words.txt";
}

bool TMsSpeller::IsDictionaryCode(const QString& code) {
    // Only ASCII letters, digits, "_" and "-" are allowed, so a code can hold neither a dot nor a
    // path separator.
    return !code.isEmpty() && std::all_of(code.begin(), code.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_' || c == u'-';
    });
}

QStringList TMsSpeller::InstalledDictionaries(const std::string& dictionaryFolder) {
    const QDir folder(QString::fromStdString(dictionaryFolder));
    QStringList codes;
    for (const QFileInfo& f : folder.entryInfoList({"*.dic"}, QDir::Files, QDir::Name)) {
        const QString code = f.completeBaseName();
        // A .dic file without its .aff file is left out, since the checker opens both.
        if (IsDictionaryCode(code) && QFileInfo::exists(folder.filePath(code + ".aff"))) codes << code;
    }
    return codes;
}

TMsSpeller::TMsSpeller(const QString& language, const std::string& personalFile,
                       const std::string& dictionaryFolder)
    : PersonalFile(personalFile) {
    const QString folder = QString::fromStdString(dictionaryFolder);
    const auto exists = [&](const QString& name) {
        return QFileInfo::exists(folder + "/" + name + ".aff") &&
               QFileInfo::exists(folder + "/" + name + ".dic");
    };
    // For "en_GB" the tries are en_GB, en, en_US, and for "pt-BR" the second is "pt"; an empty
    // language fails IsDictionaryCode and is skipped.
    QStringList tries{language, language.section(u'_', 0, 0).section(u'-', 0, 0), QStringLiteral("en_US")};
    QString chosen;
    for (const QString& name : tries) {
        // A hand-edited setting must not reach outside the folder ("../x").
        if (!IsDictionaryCode(name)) continue;
        if (exists(name)) {
            chosen = name;
            break;
        }
        if (!name.contains(u'_')) { // the language alone: any country's dictionary
            QStringList found;
            for (const QFileInfo& f : QDir(folder).entryInfoList({name + "_*.dic"}, QDir::Files, QDir::Name))
                if (exists(f.completeBaseName())) found << f.completeBaseName();
            // Entries come sorted by name, so the first matching country's dictionary is chosen.
            if (!found.isEmpty()) {
                chosen = found.front();
                break;
            }
        }
    }
    if (!chosen.isEmpty()) {
        const std::string base = (folder + "/" + chosen).toStdString();
        Dictionary = std::make_unique<Hunspell>((base + ".aff").c_str(), (base + ".dic").c_str());
        FLanguage = chosen;
        // Hunspell works on bytes in the dictionary's encoding; Utf8 decides how Encode and Decode
        // convert, and any encoding other than UTF-8 is handled as Latin-1.
        Utf8 =
            QString::fromStdString(Dictionary->get_dict_encoding()).compare("UTF-8", Qt::CaseInsensitive) ==
            0;
    }
    if (PersonalFile.empty()) return;
    QString list;
    try {
        list = QString::fromUtf8(ReadFileBytes(PersonalFile));
    } catch (const std::exception& e) {
        // Spelling works on without the list; writing it would lose the words it holds.
        ListProblem = e.what();
        return;
    }
    for (QString word : list.split(u'\n', Qt::SkipEmptyParts)) {
        word = word.trimmed();
        // Blank and repeated lines are skipped; each word also goes into Hunspell, so the
        // dictionary itself accepts it.
        if (word.isEmpty() || Personal.contains(word)) continue;
        Personal << word;
        if (Dictionary) Dictionary->add(Encode(word));
    }
}

TMsSpeller::~TMsSpeller() = default;

std::string TMsSpeller::Encode(const QString& word) const {
    return Utf8 ? word.toStdString() : word.toLatin1().toStdString();
}

QString TMsSpeller::Decode(const std::string& word) const {
    return Utf8 ? QString::fromStdString(word) : QString::fromLatin1(word.data(), qsizetype(word.size()));
}

bool TMsSpeller::IsCorrect(const QString& word) {
    // Without a dictionary every word passes and nothing is cached, so CachedWords stays 0.
    if (!Dictionary) return true;
    const std::lock_guard hold(Lock);
    if (auto it = Cache.constFind(word); it != Cache.constEnd()) return *it;
    bool correct = Ignored.contains(word) || Personal.contains(word);
    // A word the dictionary's encoding cannot hold is not judged.
    if (!correct)
        correct = (!Utf8 && word != QString::fromLatin1(word.toLatin1())) || Dictionary->spell(Encode(word));
    Cache.insert(word, correct);
    return correct;
}

QStringList TMsSpeller::Suggestions(const QString& word, int most) {
    QStringList out;
    if (!Dictionary) return out;
    const std::lock_guard hold(Lock);
    for (const std::string& s : Dictionary->suggest(Encode(word))) {
        // The limit is checked before each word is added, so at most most words are returned, and
        // none when most is 0 or less.
        if (out.size() >= most) break;
        out << Decode(s);
    }
    return out;
}

void TMsSpeller::Learn(const QString& word) {
    const QString w = word.trimmed();
    // A blank word, or one holding a line feed, would break the one-word-a-line file, so it is
    // refused before anything changes.
    if (w.isEmpty() || w.contains(u'\n')) return;
    const std::lock_guard hold(Lock);
    // The cache is set before the duplicate check, so a word cached earlier as wrong now reads as
    // correct.
    Cache.insert(w, true);
    if (Personal.contains(w)) return;
    Personal << w;
    if (Dictionary) Dictionary->add(Encode(w));
    if (PersonalFile.empty()) return;
    if (!ListProblem.empty())
        throw ESpelling("Your word list could not be read, so it is left as it is: " + ListProblem);
    // The whole list is rewritten, sorted without regard to case, one word a line with a final
    // line feed.
    QStringList sorted = Personal;
    sorted.sort(Qt::CaseInsensitive);
    const std::string folder = QFileInfo(QString::fromStdString(PersonalFile)).path().toStdString();
    EnsureDir(folder);
    AtomicWriteString(PersonalFile, (sorted.join(u'\n') + u'\n').toStdString());
}

void TMsSpeller::Ignore(const QString& word) {
    const std::lock_guard hold(Lock);
    // Ignored words also go into the cache as correct; they are never written, so they last only
    // as long as this speller.
    Ignored.insert(word);
    Cache.insert(word, true);
}

} // namespace aq
