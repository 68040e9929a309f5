// Spelling: the words of a paragraph of markup as the reader sees them, and
// the checker that judges them: Hunspell with the system's dictionary, one
// answer cached per word, the writer's personal list (kept in the settings
// folder) and the words ignored for the rest of the run.
//
// Positions are 0-based UTF-16 offsets in the paragraph, as the editor holds
// it: a word split by markup ("wo*rd*") is one word whose span covers its marks.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

class Hunspell;

namespace aq {

struct TWordSpan {
    int32_t Start = 0; // 0-based UTF-16 offset in the paragraph (or the text)
    int32_t Len = 0;   // UTF-16 units, marks inside the word included
    QString Word;      // what the reader sees: no marks, ’ as '
    bool HasMarks = false;
    bool operator==(const TWordSpan&) const = default;
};
using TWordSpans = std::vector<TWordSpan>;

// The words of one paragraph (no line feed): letters with the combining marks
// after them, joined by an apostrophe (' or ’) between letters; digits belong
// to the word they touch. Divider, picture and break lines have no words.
TWordSpans ParagraphWords(const QString& paragraph);

using TWordJudge = std::function<bool(const QString& word)>;

// The words of a paragraph that isCorrect refuses. Words holding a digit are
// never checked (dates, "2nd", model numbers), nor a word ending at offset
// typingAt (the one the writer is still typing).
TWordSpans Misspellings(const QString& paragraph, const TWordJudge& isCorrect, int32_t typingAt = -1);

// Every refused word of a whole text (LF between paragraphs), with Start as the
// offset in the text: "Check Document Now" in one pass.
TWordSpans DocumentMisspellings(const QString& text, const TWordJudge& isCorrect);

class ESpelling : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every member may be called from any thread.
class TMsSpeller {
public:
    // Where Debian's hunspell-* packages put their dictionaries.
    static std::string DefaultDictionaryFolder();
    // The file of learned words inside a settings folder.
    static std::string PersonalListName(const std::string& settingsFolder);
    // The dictionaries of a folder by their codes ("en_GB", "en_US"), sorted:
    // those with both their .aff and their .dic file.
    static QStringList InstalledDictionaries(const std::string& dictionaryFolder = DefaultDictionaryFolder());
    // A dictionary's code, as a language is named: letters, digits, "_" and "-"
    // only, so that it names a file of the folder and nothing else.
    static bool IsDictionaryCode(const QString& code);

    // The dictionary of language ("en_GB", as the locale names it), else another
    // of the same language, else en_US; without any the speller is not Available
    // and accepts every word. A language that is no dictionary code counts as
    // none. personalFile: learned words, one a line (empty: none).
    TMsSpeller(const QString& language, const std::string& personalFile,
               const std::string& dictionaryFolder = DefaultDictionaryFolder());
    ~TMsSpeller();
    TMsSpeller(const TMsSpeller&) = delete;
    TMsSpeller& operator=(const TMsSpeller&) = delete;

    bool Available() const { return Dictionary != nullptr; }
    // The dictionary in use ("en_US"), empty when none.
    const QString& Language() const { return FLanguage; }

    bool IsCorrect(const QString& word);
    QStringList Suggestions(const QString& word, int most = 8);
    // Adds the word to the personal list and writes the list (through a
    // temporary file); throws EFileError when it cannot be written, or ESpelling
    // when the list could not be read at the start (it is then left alone). The
    // word is accepted for this run either way.
    void Learn(const QString& word);
    // Accepted for the rest of the run, never written.
    void Ignore(const QString& word);
    // The words the checker has judged so far.
    int CachedWords() const {
        const std::lock_guard hold(Lock);
        return int(Cache.size());
    }

private:
    std::string Encode(const QString& word) const;
    QString Decode(const std::string& word) const;

    std::unique_ptr<Hunspell> Dictionary;
    QString FLanguage;
    bool Utf8 = true;
    std::string PersonalFile;
    QStringList Personal;
    std::string ListProblem; // why the personal list could not be read
    QSet<QString> Ignored;
    QHash<QString, bool> Cache;
    // One speller serves every window of the process and a check on a worker
    // beside the typing: Hunspell and the caches are used by one thread at a time.
    mutable std::mutex Lock;
};

} // namespace aq
