/*
 * Reads the document's styles part into TDocxStyles. ReadStyles walks each paragraph or character
 * style under the root and keeps its first name, basedOn, the outline level of its first pPr and
 * what its first rPr says, through ReadRunProperty. ResolveChains then lays each style's own
 * format over its bases' with TRunFormat::Over, so later lookups need no chain walking. A run's
 * format is built the same way, its own properties over its character style over its paragraph
 * style, and Format turns the result into one format word. Colour values become small indexes by
 * the nearest entry of a colour table.
 */
#include "msDocxStyles.h"

#include "msDocxXml.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <vector>

namespace aq {

// The bits this level gives come from it, and the rest from below. Example: this Given=italic,
// Value=0 over below Given=italic|bold, Value=italic|bold gives Given=italic|bold, Value=bold, so
// the explicit italic-off wins.
TRunFormat TRunFormat::Over(const TRunFormat& below) const {
    TRunFormat r;
    r.Given = Given | below.Given;
    r.Value = TFmt((Value & Given) | (below.Value & below.Given & ~Given));
    r.Highlight = Highlight >= 0 ? Highlight : below.Highlight;
    r.Shading = Shading >= 0 ? Shading : below.Shading;
    return r;
}

TFmt TRunFormat::Format() const {
    // Only given bits survive, and the highlight index sits from bit 8 up. Example: Highlight -1
    // and Shading 3 give 3<<8 = 0x300.
    const int highlight = Highlight >= 0 ? Highlight : Shading >= 0 ? Shading : 0;
    return TFmt((Value & Given) | highlight << 8);
}

bool IsOnValue(QStringView value) {
    // A missing or empty value matches none of these and so counts as on.
    for (const char16_t* off : {u"0", u"false", u"off", u"none"})
        if (value.compare(QStringView(off), Qt::CaseInsensitive) == 0) return false;
    return true;
}

namespace {

// Six hexadecimal digits as 0xRRGGBB; false for anything else.
bool ReadRGB(QStringView value, uint32_t& rgb) {
    // "auto" and any value that is not exactly six units long fail here.
    if (value.size() != 6) return false;
    rgb = 0;
    for (QChar c : value) {
        const char16_t u = c.unicode();
        uint32_t digit;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return false;
        // Each digit shifts in four bits: "FF0000" becomes 0xFF0000.
        rgb = rgb << 4 | digit;
    }
    return true;
}

int Component(uint32_t rgb, int shift) {
    return int((rgb >> shift) & 0xFF);
}

// The entry of table[1..ColourCount] nearest to rgb by the sum of squared
// differences of the three components; the first entry wins a tie.
int Nearest(uint32_t rgb, const uint32_t* table) {
    // The largest distance, 3×255² = 195075, fits in a long. The strict < below keeps the earliest
    // of equal entries.
    int best = 1;
    long bestDistance = LONG_MAX;
    for (int i = 1; i <= ColourCount; ++i) {
        long distance = 0;
        for (int shift : {16, 8, 0}) {
            const long d = Component(rgb, shift) - Component(table[i], shift);
            distance += d * d;
        }
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Sets one on/off bit unless an earlier element of the same name set it.
void ReadToggle(TRunFormat& format, TFmt bit, bool on) {
    // Given is set even for off, so later elements of the same name are ignored and Over takes
    // nothing from below for this bit.
    if (format.Given & bit) return;
    format.Given |= bit;
    if (on) format.Value |= bit;
}

// A level 1..9 from an outline level's value (0-based), else 0.
int32_t OutlineLevel(QStringView value) {
    // "0" gives 1 and "8" gives 9; "9", "-1" or "x" give 0.
    const int32_t v = WholeNumber(value, -1);
    return v >= 0 && v <= 8 ? v + 1 : 0;
}

// One style as written, before its basedOn chain is followed.
struct TStyleEntry {
    TRunFormat Own;
    QString BasedOn;
};
using TStyleEntries = QHash<QString, TStyleEntry>;

// Every style's own formatting over its bases', nearest base first.
QHash<QString, TRunFormat> ResolveChains(const TStyleEntries& entries) {
    QHash<QString, TRunFormat> resolved;
    std::vector<const TStyleEntry*> chain;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        chain.clear();
        // The walk starts at the style itself and follows BasedOn. It stops at a base that is not
        // there, after MaxStyleDepth entries, or when an entry comes round again.
        for (auto at = it; at != entries.end() && chain.size() < size_t(MaxStyleDepth);
             at = entries.find(at->BasedOn)) {
            if (std::find(chain.begin(), chain.end(), &*at) != chain.end()) break; // round again
            chain.push_back(&*at);
        }
        TRunFormat format;
        // Starts at the farthest base, so each nearer style goes over the result so far. For a
        // chain A → B: B over nothing, then A over that.
        for (auto e = chain.rbegin(); e != chain.rend(); ++e)
            format = (*e)->Own.Over(format);
        resolved.insert(it.key(), format);
    }
    return resolved;
}

} // namespace

void ReadRunProperty(const TPartXml& xml, TRunFormat& format) {
    const QStringView name = xml.Name();
    const QStringView val = xml.Attribute(u"val");
    if (name == u"i") {
        ReadToggle(format, fmtItalic, IsOnValue(val));
    } else if (name == u"b") {
        ReadToggle(format, fmtBold, IsOnValue(val));
    } else if (name == u"u") {
        // A u without a val is no underline.
        ReadToggle(format, fmtUnderline, !val.isEmpty() && IsOnValue(val));
    } else if (name == u"color" && !(format.Given & fmtColourMask)) {
        format.Given |= fmtColourMask;
        format.Value |= TFmt(TextColourIndex(val) << 4);
    } else if (name == u"highlight" && format.Highlight < 0) {
        format.Highlight = int8_t(HighlightIndex(val));
    } else if (name == u"shd" && format.Shading < 0) {
        format.Shading = int8_t(ShadingIndex(xml.Attribute(u"fill")));
    }
}

int TextColourIndex(QStringView value) {
    uint32_t rgb;
    if (!ReadRGB(value, rgb)) return 0;
    const int r = Component(rgb, 16), g = Component(rgb, 8), b = Component(rgb, 0);
    // Black, white and the greys are the text's own colour.
    if (std::max({r, g, b}) - std::min({r, g, b}) < 60) return 0;
    return Nearest(rgb, TextColourRGB);
}

int HighlightIndex(QStringView name) {
    const QString n = name.toString().toLower();
    // Any other name, yellow among them, gives 1.
    if (n.isEmpty() || n == u"none") return 0;
    if (n == u"green" || n == u"darkgreen") return 2;
    if (n == u"magenta" || n == u"darkmagenta" || n == u"red" || n == u"darkred") return 3;
    if (n == u"cyan" || n == u"darkcyan" || n == u"blue" || n == u"darkblue") return 4;
    return 1;
}

int ShadingIndex(QStringView fill) {
    uint32_t rgb;
    if (!ReadRGB(fill, rgb) || rgb == 0xFFFFFF) return 0;
    return Nearest(rgb, HighlightRGB);
}

int32_t WholeNumber(QStringView text, int32_t fallback) {
    // from_chars takes a leading minus but no plus sign or spaces, and overflow is an error. "12"
    // gives 12, while "1.5", " 4", "+3" and "99999999999" give fallback.
    const QByteArray bytes = text.toLatin1();
    int32_t value = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto [stop, error] = std::from_chars(bytes.constData(), end, value);
    return error == std::errc() && stop == end && !bytes.isEmpty() ? value : fallback;
}

TRunFormat TDocxStyles::ParagraphFormat(const QString& id) const {
    // An unknown id, the empty one included, falls back to the default paragraph style, then to an
    // empty format.
    auto it = ParagraphFormats.find(id);
    if (it == ParagraphFormats.end()) it = ParagraphFormats.find(DefaultParagraph);
    return it == ParagraphFormats.end() ? TRunFormat() : *it;
}

TRunFormat TDocxStyles::CharacterFormat(const QString& id) const {
    auto it = CharacterFormats.find(id);
    if (it == CharacterFormats.end()) it = CharacterFormats.find(DefaultCharacter);
    return it == CharacterFormats.end() ? TRunFormat() : *it;
}

TDocxStyles ReadStyles(TPartXml& xml) {
    TDocxStyles styles;
    TStyleEntries paragraphs, characters;
    while (xml.Next() != QXmlStreamReader::EndDocument) {
        // Depth 2 holds the children of the root element; anything else there is skipped whole.
        if (xml.Token() != QXmlStreamReader::StartElement || xml.Depth() != 2) continue;
        const QStringView type = xml.Attribute(u"type");
        const bool paragraph = type == u"paragraph";
        if (xml.Name() != u"style" || (!paragraph && type != u"character")) {
            xml.SkipElement();
            continue;
        }
        const QString id = xml.Attribute(u"styleId").toString();
        const QStringView isDefault = xml.Attribute(u"default");
        if (!isDefault.isEmpty() && IsOnValue(isDefault)) {
            QString& slot = paragraph ? styles.DefaultParagraph : styles.DefaultCharacter;
            // The first style marked default of each type wins, since the slot is set only while
            // still null.
            if (slot.isNull()) slot = id;
        }
        TStyleEntry entry;
        QString name;
        bool seenName = false, seenBase = false, seenParaProps = false, seenRunProps = false,
             seenOutline = false;
        enum { oNone, oParaProps, oRunProps } open = oNone; // the property element descended into
        int32_t outline = 0;
        // The style's children: its first name and basedOn, the first outlineLvl of
        // its first pPr, and what its first rPr says about runs.
        while (xml.Next() != QXmlStreamReader::EndDocument) {
            // An end at depth 2 closes the style itself; one at depth 3 closes a pPr or rPr.
            if (xml.Token() == QXmlStreamReader::EndElement) {
                if (xml.Depth() == 2) break;
                if (xml.Depth() == 3) open = oNone;
                continue;
            }
            if (xml.Token() != QXmlStreamReader::StartElement) continue;
            const QStringView child = xml.Name();
            if (xml.Depth() == 3 && child == u"name" && !seenName) {
                seenName = true;
                name = xml.Attribute(u"val").toString().toLower();
            } else if (xml.Depth() == 3 && child == u"basedOn" && !seenBase) {
                seenBase = true;
                entry.BasedOn = xml.Attribute(u"val").toString();
            } else if (xml.Depth() == 3 && child == u"pPr" && !seenParaProps) {
                seenParaProps = true;
                open = oParaProps;
                // The continue skips SkipElement, so the pPr's children at depth 4 are read; every
                // other element is skipped whole.
                continue;
            } else if (xml.Depth() == 3 && child == u"rPr" && !seenRunProps) {
                seenRunProps = true;
                open = oRunProps;
                continue;
            } else if (xml.Depth() == 4 && open == oParaProps && child == u"outlineLvl" && !seenOutline) {
                seenOutline = true;
                outline = OutlineLevel(xml.Attribute(u"val"));
            } else if (xml.Depth() == 4 && open == oRunProps) {
                ReadRunProperty(xml, entry.Own);
            }
            xml.SkipElement();
        }
        TStyleEntries& entries = paragraph ? paragraphs : characters;
        // With duplicate ids, the first style keeps its entry.
        if (!entries.contains(id)) entries.insert(id, entry);
        if (!paragraph) continue;
        int32_t level = 0;
        // Only one digit is read: "heading 10" is ten units long and falls to the outline level.
        // An outline of 0 means no level.
        if (name.size() == 9 && name.startsWith(u"heading ") && name[8] >= u'1' && name[8] <= u'9')
            level = name[8].unicode() - u'0';
        else
            level = outline;
        if (level > 0 && !styles.Levels.contains(id)) styles.Levels.insert(id, level);
    }
    styles.ParagraphFormats = ResolveChains(paragraphs);
    styles.CharacterFormats = ResolveChains(characters);
    return styles;
}

} // namespace aq
