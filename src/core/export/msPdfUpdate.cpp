/*
 * Appends an incremental update to a finished PDF. PdfInfoUpdate reads the last classic
 * cross-reference section and its trailer, then loads the small dictionary objects that section
 * lists. It rewrites the /BaseFont of CIDFontType2 and Type0 fonts to the subset-tagged name found
 * in their descriptor's /FontName. It then writes those objects again, adds a new document
 * information object, and ends with a cross-reference section for just these objects and a trailer
 * chained to the old one. TCursor and the name and reference helpers scan the raw PDF text
 * directly, with no general parser.
 */
#include "msPdfUpdate.h"

#include "export/msExportModel.h"
#include "export/msFonts.h"
#include "model/msText.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

namespace {

// How far into an object its dictionary is looked for: font dictionaries are
// a few hundred bytes.
constexpr size_t ObjectWindow = 4096;

// Thrown for every structural mismatch found while reading the cross-reference section, the
// trailer or the startxref value.
EMsExport Malformed() {
    return EMsExport("The PDF could not be completed: its end is not as expected.");
}

// NUL counts as whitespace here, alongside the usual space and line characters.
bool IsWhite(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool IsDelimiter(char c) {
    return IsWhite(c) || std::strchr("/[]<>(){}%", c) != nullptr;
}

// Reads the tokens of a classic cross-reference section and a trailer.
class TCursor {
public:
    // Holds a view, not a copy, so the text must outlive the cursor; At is the read position and
    // only moves forward, except when Reference rewinds it.
    TCursor(std::string_view text, size_t at) : Text(text), At(at) {}

    void SkipWhite() {
        while (At < Text.size() && IsWhite(Text[At]))
            ++At;
    }
    // Succeeds only on an exact match at the current position after whitespace; the cursor does
    // not move on failure, apart from the skipped whitespace.
    bool Word(std::string_view word) {
        SkipWhite();
        if (Text.substr(At, word.size()) != word) return false;
        At += word.size();
        return true;
    }
    // Reads at most twelve decimal digits, leaving any further digits unread; it fails when no
    // digit is present, and value is then 0.
    bool Number(long& value) {
        SkipWhite();
        const size_t start = At;
        value = 0;
        while (At < Text.size() && Text[At] >= '0' && Text[At] <= '9' && At - start < 12)
            value = value * 10 + (Text[At++] - '0');
        return At > start;
    }
    // "N G R"
    bool Reference(long& number, long& generation) {
        // The start position is restored on failure so the caller can try another reading at the
        // same place.
        const size_t start = At;
        if (Number(number) && Number(generation) && Word("R")) return true;
        At = start;
        return false;
    }
    size_t Position() const { return At; }

private:
    std::string_view Text;
    size_t At;
};

// Where the value of key starts in a dictionary's text (npos when absent);
// "/Font" does not find "/FontName".
size_t ValueOf(std::string_view dict, std::string_view key) {
    // Each hit is tried in turn; the first one followed by a delimiter or the end of the text
    // wins, and the offset just past the key is returned.
    for (size_t at = dict.find(key); at != std::string_view::npos; at = dict.find(key, at + 1)) {
        const size_t end = at + key.size();
        if (end >= dict.size() || IsDelimiter(dict[end])) return end;
    }
    return std::string_view::npos;
}

// The name (without its slash) that is the value of key, or empty.
std::string NameOf(std::string_view dict, std::string_view key, size_t* start = nullptr) {
    size_t at = ValueOf(dict, key);
    if (at == std::string_view::npos) return {};
    while (at < dict.size() && IsWhite(dict[at]))
        ++at;
    if (at >= dict.size() || dict[at] != '/') return {};
    // The slash is skipped, so start (when asked for) points at the first character of the name
    // itself.
    size_t end = ++at;
    while (end < dict.size() && !IsDelimiter(dict[end]))
        ++end;
    if (start) *start = at;
    return std::string(dict.substr(at, end - at));
}

// The object number the value of key refers to ("[N G R]" or "N G R"), or -1.
long ReferenceOf(std::string_view dict, std::string_view key) {
    size_t at = ValueOf(dict, key);
    if (at == std::string_view::npos) return -1;
    TCursor cursor(dict, at);
    // The optional "[" lets both array and direct references through.
    cursor.Word("[");
    long number = -1, generation = 0;
    return cursor.Reference(number, generation) ? number : -1;
}

struct TObject {
    long Generation = 0;
    std::string Body; // between "obj" and "endobj" (or "stream"), trimmed
};

// The dictionary of the object at offset, when it is one without a stream.
bool ReadObject(const std::string& pdf, long number, long offset, TObject& object) {
    // A negative offset or one past the end means the entry cannot be read.
    if (offset < 0 || size_t(offset) >= pdf.size()) return false;
    // Only ObjectWindow bytes are searched, so a larger object, or one whose endobj falls beyond
    // the window, is not read.
    const std::string_view window = std::string_view(pdf).substr(size_t(offset), ObjectWindow);
    TCursor cursor(window, 0);
    long found = -1;
    if (!cursor.Number(found) || found != number || !cursor.Number(object.Generation) || !cursor.Word("obj"))
        return false;
    const size_t end = window.find("endobj", cursor.Position());
    if (end == std::string_view::npos) return false;
    const std::string_view body = window.substr(cursor.Position(), end - cursor.Position());
    // Objects carrying a stream are rejected, so only plain dictionaries are ever rewritten.
    if (body.find("stream") != std::string_view::npos) return false;
    object.Body = Trim(std::string(body));
    return true;
}

std::string DateString(std::time_t now) {
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    // Yields a PDF date literal with its parentheses, e.g. "(D:20240102030405Z)" pattern, in UTC.
    std::strftime(text, sizeof text, "(D:%Y%m%d%H%M%SZ)", &utc);
    return text;
}

} // namespace

std::string PdfTextString(const std::string& utf8) {
    static const char Hex[] = "0123456789ABCDEF";
    // Builds a UTF-16BE hex string that opens with the FEFF byte order mark.
    std::string out = "<FEFF";
    const auto unit = [&](unsigned u) {
        for (int shift = 12; shift >= 0; shift -= 4)
            out += Hex[(u >> shift) & 15];
    };
    const std::string text = PrintableText(utf8);
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i);
        // Code points above the BMP become surrogate pairs, e.g. U+1F600 gives 0xF600, so the
        // units are D83D and DE00.
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(unsigned(cp));
        }
    }
    return out + ">";
}

std::string PdfInfoUpdate(const std::string& pdf, const std::string& title, const std::string& author,
                          std::time_t now) {
    // The last cross-reference section and its trailer.
    const size_t startxref = pdf.rfind("startxref");
    // The last startxref marks the most recent cross-reference section, which is the one extended.
    if (startxref == std::string::npos) throw Malformed();
    long xrefAt = 0;
    TCursor tail(pdf, startxref + 9);
    // The section must start before the startxref keyword itself.
    if (!tail.Number(xrefAt) || xrefAt <= 0 || size_t(xrefAt) >= startxref) throw Malformed();
    TCursor cursor(pdf, size_t(xrefAt));
    if (!cursor.Word("xref")) throw Malformed();
    std::map<long, long> offsets; // object number -> offset, objects in use
    // Subsections ("first count" followed by count entries) are read until the trailer keyword;
    // only this one section is read, and earlier ones reached through /Prev are not.
    while (!cursor.Word("trailer")) {
        long first = 0, count = 0;
        // Each entry takes twenty bytes, so a count above the file size divided by twenty cannot
        // fit.
        if (!cursor.Number(first) || !cursor.Number(count) || count > long(pdf.size() / 20))
            throw Malformed();
        for (long k = 0; k < count; ++k) {
            long offset = 0, generation = 0;
            if (!cursor.Number(offset) || !cursor.Number(generation)) throw Malformed();
            // Only in-use entries are kept; free entries are consumed and dropped.
            if (cursor.Word("n"))
                offsets[first + k] = offset;
            else if (!cursor.Word("f"))
                throw Malformed();
        }
    }
    if (!cursor.Word("<<")) throw Malformed();
    // The trailer dictionary is taken up to the first ">>" after "<<".
    const size_t trailerEnd = pdf.find(">>", cursor.Position());
    if (trailerEnd == std::string::npos) throw Malformed();
    const std::string_view trailer =
        std::string_view(pdf).substr(cursor.Position(), trailerEnd - cursor.Position());
    long size = 0, root = -1, rootGeneration = 0;
    TCursor sizeValue(trailer, ValueOf(trailer, "/Size"));
    TCursor rootValue(trailer, ValueOf(trailer, "/Root"));
    if (ValueOf(trailer, "/Size") == std::string_view::npos || !sizeValue.Number(size) ||
        ValueOf(trailer, "/Root") == std::string_view::npos || !rootValue.Reference(root, rootGeneration))
        throw Malformed();

    // Font dictionaries named after a subset whose descriptor carries its tag.
    std::map<long, TObject> objects;
    for (const auto& [number, offset] : offsets) {
        TObject object;
        // Only dictionaries with a /Type key are kept; both the fonts and their descriptors have
        // one.
        if (ReadObject(pdf, number, offset, object) && ValueOf(object.Body, "/Type") != std::string::npos)
            objects.emplace(number, std::move(object));
    }
    const auto taggedNameOf = [&](long descriptor) -> std::string {
        const auto found = objects.find(descriptor);
        return found == objects.end() ? std::string() : NameOf(found->second.Body, "/FontName");
    };
    const auto cidFontDescriptor = [&](long cidFont) -> long {
        const auto found = objects.find(cidFont);
        return found == objects.end() ? -1 : ReferenceOf(found->second.Body, "/FontDescriptor");
    };
    std::map<long, std::string> replaced; // object number -> its new body
    for (const auto& [number, object] : objects) {
        const std::string subtype = NameOf(object.Body, "/Subtype");
        long descriptor = -1;
        if (subtype == "CIDFontType2")
            descriptor = ReferenceOf(object.Body, "/FontDescriptor");
        else if (subtype == "Type0")
            descriptor = cidFontDescriptor(ReferenceOf(object.Body, "/DescendantFonts"));
        if (descriptor < 0) continue;
        size_t at = 0;
        const std::string base = NameOf(object.Body, "/BaseFont", &at);
        const std::string tagged = taggedNameOf(descriptor);
        // The tagged name must be six characters, "+", then the base name; e.g. base "Foo" needs a
        // ten-character tag like "ABCDEF+Foo".
        if (base.empty() || tagged.size() != base.size() + 7 || tagged.substr(6, 1) != "+" ||
            tagged.compare(7, std::string::npos, base) != 0)
            continue;
        // The slash stays in place because at points just past it.
        replaced[number] = object.Body.substr(0, at) + tagged + object.Body.substr(at + base.size());
    }

    // The new objects, their cross-reference section and the trailer.
    std::string out = "\n";
    std::map<long, std::pair<size_t, long>> entries; // number -> offset, generation
    for (const auto& [number, body] : replaced) {
        // Every key in replaced came from objects, so this lookup never inserts an entry.
        const long generation = objects[number].Generation;
        // Offsets assume out is appended directly after pdf; the leading newline starts the first
        // object on its own line.
        entries[number] = {pdf.size() + out.size(), generation};
        out += std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n";
    }
    // The old /Size is the first unused object number, so the information object takes it with
    // generation 0.
    const long info = size;
    entries[info] = {pdf.size() + out.size(), 0};
    out += std::to_string(info) + " 0 obj\n<<\n";
    // Title and author are omitted when empty after trimming.
    if (!Trim(title).empty()) out += "/Title " + PdfTextString(Trim(title)) + "\n";
    if (!Trim(author).empty()) out += "/Author " + PdfTextString(Trim(author)) + "\n";
    const std::string date = DateString(now);
    out += "/Creator " + PdfTextString("Alderquill") + "\n/Producer " + PdfTextString("Alderquill") +
           "\n/CreationDate " + date + "\n/ModDate " + date + "\n>>\nendobj\n";

    const size_t xref = pdf.size() + out.size();
    out += "xref\n";
    // Entries are sorted by number, so runs of consecutive numbers form subsections; e.g. 5, 6 and
    // 9 give "5 2" and "9 1".
    for (auto run = entries.begin(); run != entries.end();) {
        auto end = std::next(run);
        while (end != entries.end() && end->first == std::prev(end)->first + 1)
            ++end;
        out += std::to_string(run->first) + " " + std::to_string(std::distance(run, end)) + "\n";
        for (; run != end; ++run) {
            char line[32];
            // Each line is exactly twenty bytes, as the cross-reference format requires.
            std::snprintf(line, sizeof line, "%010zu %05ld n \n", run->second.first, run->second.second);
            out += line;
        }
    }
    // /Prev points at the old section so readers still find every object the update leaves
    // unchanged.
    out += "trailer\n<<\n/Size " + std::to_string(info + 1) + "\n/Root " + std::to_string(root) + " " +
           std::to_string(rootGeneration) + " R\n/Info " + std::to_string(info) + " 0 R\n/Prev " +
           std::to_string(xrefAt) + "\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    // Only the appended text is returned; the caller must write it straight after pdf for the
    // offsets to hold.
    return out;
}
