#include "msDocxParagraphs.h"

#include "model/msText.h"
#include "msDocxXml.h"

#include <charconv>
#include <climits>
#include <utility>

void TRunCollector::Add(QStringView text, TFmt format) {
    Text.append(text);
    Flags.insert(Flags.end(), static_cast<size_t>(text.size()), format);
}

bool IsOnValue(QStringView value) {
    for (const char16_t* off : {u"0", u"false", u"off", u"none"})
        if (value.compare(QStringView(off), Qt::CaseInsensitive) == 0) return false;
    return true;
}

namespace {

// Six hexadecimal digits as 0xRRGGBB; false for anything else.
bool ReadRGB(QStringView value, uint32_t& rgb) {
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
};

// The properties of the run being collected; each from the first element of its name.
struct TRunProps {
    bool SeenProps = false, SeenItalic = false, SeenBold = false, SeenUnderline = false, SeenColour = false,
         SeenHighlight = false, SeenShading = false;
    TFmt Italic = 0, Bold = 0, Underline = 0;
    int Colour = 0, Highlight = 0, Shading = 0;

    TFmt Format() const {
        const int highlight = SeenHighlight ? Highlight : Shading;
        return TFmt(Italic | Bold | Underline | Colour << 4 | highlight << 8);
    }
};

// The paragraph reader: one p element, streamed. The element stack stands for
// the recursive walk over runs and containers.
class TParagraphReader {
public:
    TParagraphReader(TPartXml& xml, const TStyleMap& styles) : Xml(xml), Styles(styles) {}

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
        if (!inChoice && !Rule && Xml.Attribute(u"hr") == u"t") Rule = true;
    }

    void Start() {
        const TFrame parent = Frames.back();
        const QStringView name = Xml.Name();
        NoteRuleShape(parent.InChoice);
        TFrame frame{mSkip, parent.InChoice};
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
            RunProperty(name);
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
            Collected.Add(u" ", 0);
        } else if (name == u"br") {
            if (Xml.Attribute(u"type") != u"page") Collected.Add(u" ", 0);
        } else if (name == u"noBreakHyphen") {
            AddRunText(u"-");
        }
        // Symbols, field codes, deleted text, drawings and references add nothing.
        return mSkip;
    }

    void RunProperty(QStringView name) {
        const QStringView val = Xml.Attribute(u"val");
        if (name == u"i" && !std::exchange(Run.SeenItalic, true)) {
            Run.Italic = IsOnValue(val) ? fmtItalic : 0;
        } else if (name == u"b" && !std::exchange(Run.SeenBold, true)) {
            Run.Bold = IsOnValue(val) ? fmtBold : 0;
        } else if (name == u"u" && !std::exchange(Run.SeenUnderline, true)) {
            // A u without a val is no underline.
            Run.Underline = !val.isEmpty() && IsOnValue(val) ? fmtUnderline : 0;
        } else if (name == u"color" && !std::exchange(Run.SeenColour, true)) {
            Run.Colour = TextColourIndex(val);
        } else if (name == u"highlight" && !std::exchange(Run.SeenHighlight, true)) {
            Run.Highlight = HighlightIndex(val);
        } else if (name == u"shd" && !std::exchange(Run.SeenShading, true)) {
            Run.Shading = ShadingIndex(Xml.Attribute(u"fill"));
        }
    }

    void ParagraphProperty(QStringView name) {
        if (name == u"pStyle" && !std::exchange(SeenStyle, true)) {
            StyleId = Xml.Attribute(u"val").toString();
        } else if (name == u"outlineLvl" && !std::exchange(SeenOutline, true)) {
            Outline = WholeNumber(Xml.Attribute(u"val"), -1);
        } else if (name == u"jc" && !std::exchange(SeenJustify, true)) {
            Centred = Xml.Attribute(u"val") == u"center";
        } else if (name == u"pBdr") {
            Rule = true;
        }
    }

    // Text that takes the run's format, known only once the whole run is read.
    void AddRunText(QStringView text) {
        const auto start = Collected.Text.size();
        Collected.Add(text, 0);
        // A paragraph is one line: line ends and tabs inside the text are spaces.
        for (qsizetype i = start; i < Collected.Text.size(); ++i)
            if (Collected.Text[i].unicode() < 0x20) Collected.Text[i] = u' ';
        if (!RunSpans.empty() && RunSpans.back().second == start)
            RunSpans.back().second = Collected.Text.size();
        else
            RunSpans.emplace_back(start, Collected.Text.size());
    }

    void EndRun() {
        const TFmt format = Run.Format();
        if (format == 0) return;
        for (const auto& [from, to] : RunSpans)
            std::fill(Collected.Flags.begin() + from, Collected.Flags.begin() + to, format);
    }

    TDocPara Finish() {
        TDocPara para;
        para.Level = SeenStyle ? Styles.value(StyleId, 0) : 0;
        if (para.Level == 0 && SeenOutline) para.Level = Outline >= 0 && Outline <= 8 ? Outline + 1 : 0;
        if (para.Level < 1 || para.Level > 9) para.Level = 0;
        para.Centred = Centred;
        para.Rule = Rule;
        TrimCollected(Collected.Text, Collected.Flags);
        para.Plain = Collected.Text.toStdString();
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
        return para;
    }

    TPartXml& Xml;
    const TStyleMap& Styles;
    std::vector<TFrame> Frames;
    TRunCollector Collected;
    TRunProps Run;
    std::vector<std::pair<qsizetype, qsizetype>> RunSpans; // [from, to) of the run's own text
    bool SeenParaProps = false, SeenStyle = false, SeenOutline = false, SeenJustify = false;
    QString StyleId;
    int32_t Outline = -1;
    bool Centred = false;
    bool Rule = false;
};

} // namespace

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
    const QByteArray bytes = text.toLatin1();
    int32_t value = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto [stop, error] = std::from_chars(bytes.constData(), end, value);
    return error == std::errc() && stop == end && !bytes.isEmpty() ? value : fallback;
}

TDocPara ReadParagraph(TPartXml& xml, const TStyleMap& styles) {
    return TParagraphReader(xml, styles).Read();
}
