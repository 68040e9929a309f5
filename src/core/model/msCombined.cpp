/*
 * Joins a root's scenes, notes and pictures into one text with divider separators, and splits an
 * edited text back into one part per item. Build collects the items depth first and records where
 * neighbours have different parents, which a doubled separator marks. It also stores each item's
 * shown text with its UTF-16 length. Split and SplitSlice share SplitItems, which accepts an edit
 * only when rejoining the parts reproduces it exactly. UTF-16 positions come from a Fenwick tree
 * of per-item spans (part plus the separator after it), which AcceptSlice updates only for the
 * items an edit touched.
 */
#include "msCombined.h"

#include "markup/msParagraphMarks.h"
#include "model/msProject.h"
#include "model/msText.h"

#include <QStringDecoder>
#include <algorithm>
#include <limits>

namespace aq {

namespace {

// A scene, note or picture is collected and not descended into; any other child is only descended
// into, so a chapter's or folder's own text is not part of the view.
void CollectItems(TMsNode* node, std::vector<TMsNode*>& items) {
    for (int i = 0; i < node->GetChildCount(); ++i) {
        TMsNode* child = node->GetChild(i);
        const TMsNodeKind kind = child->Kind();
        if (kind == nkScene || kind == nkNote || kind == nkPicture)
            items.push_back(child);
        else
            CollectItems(child, items);
    }
}

// The text's length in UTF-16 units as the editor reads it; -1 when it is not
// valid UTF-8 (the editor would show replacement characters of its own count).
int Utf16Length(const std::string& text) {
    // Stateless carries no state between calls; ConvertInitialBom keeps a leading byte-order mark
    // as a character, so it counts toward the length.
    QStringDecoder decode(QStringDecoder::Utf8,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString wide = decode(QByteArrayView(text.data(), qsizetype(text.size())));
    // A length that does not fit an int is also reported as -1.
    if (decode.hasError() || wide.size() > std::numeric_limits<int>::max()) return -1;
    return int(wide.size());
}

} // namespace

// Spans keeps its unused index 0 even when there are no items, because the tree is indexed from 1.
void TCombinedView::Clear() {
    Items.clear();
    ParentChanges.clear();
    Shown.clear();
    Lengths16.clear();
    Spans.assign(1, 0);
    BadParts = 0;
}

// ParentChanges[i] says whether items i and i + 1 differ in parent; the last entry stays false.
// SetShown is called with index equal to Shown.size(), so each call appends before RebuildSpans
// sizes the tree.
bool TCombinedView::Build(TMsNode* root) {
    Clear();
    if (root) CollectItems(root, Items);
    ParentChanges.assign(Items.size(), false);
    for (size_t i = 0; i + 1 < Items.size(); ++i)
        ParentChanges[i] = Items[i]->Parent() != Items[i + 1]->Parent();
    for (size_t i = 0; i < Items.size(); ++i)
        SetShown(i, ItemText(Items[i]));
    RebuildSpans();
    return !Items.empty();
}

bool TCombinedView::IsPicture(int index) const {
    return GetItem(index)->Kind() == nkPicture;
}

// Pictures are skipped because their shown line is made from the title, not their text.
TMsNode* TCombinedView::ItemWithDivider() const {
    const std::string divider = DividerLine();
    for (TMsNode* item : Items)
        if (item->Kind() != nkPicture && item->Text().find(divider) != std::string::npos) return item;
    return nullptr;
}

// Since the shown part is a normalised or built string, it can differ from the stored text even
// when nothing was edited.
std::string TCombinedView::ItemText(const TMsNode* node) {
    return node->Kind() == nkPicture ? PictureLine(node->Title()) : NormaliseLineEndings(node->Text());
}

// Parts of the items first, first + 1, ... with the separators between them.
std::string TCombinedView::Join(const TStringArray& parts, size_t first) const {
    // Between parts come LF and divider, a second LF and divider where the parents change, then
    // LF. With divider D, parts "a" and "b" across a parent change give "a\nD\nD\nb".
    const std::string separator = "\n" + DividerLine();
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            text += separator;
            if (ParentChanges[first + i - 1]) text += separator;
            text += "\n";
        }
        text += parts[i];
    }
    return text;
}

std::string TCombinedView::Text() const {
    TStringArray texts;
    for (const TMsNode* item : Items)
        texts.push_back(ItemText(item));
    return Join(texts, 0);
}

std::string TCombinedView::ShownText() const {
    return Join(Shown, 0);
}

bool TCombinedView::Split(const std::string& edited, TStringArray& parts) const {
    parts.clear();
    // An empty view never splits, not even an empty text.
    if (Items.empty()) return false;
    return SplitItems(edited, 0, Items.size() - 1, parts);
}

bool TCombinedView::SplitSlice(const std::string& slice, int first, int last, TStringArray& parts) const {
    parts.clear();
    if (first < 0 || last < first || last >= GetCount()) return false;
    return SplitItems(slice, size_t(first), size_t(last), parts);
}

// The text of items first..last (all of them: the whole text) back into their parts.
bool TCombinedView::SplitItems(const std::string& edited, size_t first, size_t last,
                               TStringArray& parts) const {
    // Line endings are normalised as in the whole text: a CR that ends the slice
    // and meets the LF of the separator after it would be dropped there.
    const bool crMeetsSeparator = last + 1 < Items.size() && !edited.empty() && edited.back() == '\r';
    const std::string text =
        NormaliseLineEndings(crMeetsSeparator ? edited.substr(0, edited.size() - 1) : edited);
    const std::string separator = "\n" + DividerLine();
    const size_t sepLen = separator.size();
    // A separator is the LF and divider followed by another LF.
    auto separatorAt = [&](size_t pos) {
        return text.compare(pos, sepLen, separator) == 0 && pos + sepLen < text.size() &&
               text[pos + sepLen] == '\n';
    };
    // i is the item whose part is being cut, c where that part starts, and p where the next
    // separator search begins.
    TStringArray found(last - first + 1);
    size_t i = first, c = 0, p = 0;
    for (;;) {
        size_t e = text.find(separator, p);
        // An LF and divider not followed by LF is part text, not a separator. The divider check
        // below then rejects the split.
        while (e != std::string::npos && !separatorAt(e))
            e = text.find(separator, e + 1);
        if (e == std::string::npos) {
            // Too few separators mean parts were merged, and the split fails rather than guess
            // which.
            if (i != last) return false;
            found[i - first] = text.substr(c);
            break;
        }
        // A separator after the last item would make an extra part.
        if (i == last) return false;
        // A divider straight after a separator ends the part before it begins: empty.
        found[i - first] = e >= c ? text.substr(c, e - c) : std::string();
        p = e + sepLen;
        // A doubled separator must sit exactly where the parents change, or a boundary was moved
        // or removed.
        const bool second = separatorAt(p);
        if (second) p += sepLen;
        if (second != ParentChanges[i]) return false;
        // The part starts after the LF that closes the separator.
        c = p + 1;
        ++i;
    }
    const std::string divider = DividerLine();
    for (size_t k = first; k <= last; ++k) {
        const std::string& part = found[k - first];
        if (Items[k]->Kind() == nkPicture) {
            // A picture's part must equal its line exactly, so pictures cannot be edited through
            // the view.
            if (part != ItemText(Items[k])) return false;
        } else if (part.find(divider) != std::string::npos) {
            return false;
        }
    }
    // The separators alone must account for everything between the parts.
    if (Join(found, first) != text) return false;
    parts = std::move(found);
    return true;
}

// Walks the parts, adding each part's code points and the separator after it: d + 2, plus d + 1
// more where the parents change. With a 3-code-point divider and parts of 5 and 4, part 1 starts
// at 10, so caret 12 gives index 1 and offset 2, caret 5 stays in part 0, and caret 7 falls in the
// divider.
bool TCombinedView::Locate(const std::string& text, int caret, int& index, int& offset) const {
    index = -1;
    offset = 0;
    TStringArray parts;
    if (!Split(text, parts)) return false;
    const int d = CodePointCount(DividerLine());
    int start = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const int f = CodePointCount(parts[i]);
        if (start + f >= caret) {
            if (caret < start || Items[i]->Kind() == nkPicture) return false;
            index = static_cast<int>(i);
            offset = caret - start;
            return true;
        }
        start += d + f + 2;
        if (i + 1 < parts.size() && ParentChanges[i]) start += d + 1;
    }
    return false;
}

bool TCombinedView::IsStale() const {
    // Compares each item's current ItemText with what was shown, which catches edits made to the
    // items outside this view.
    if (Shown.size() != Items.size()) return true;
    for (size_t i = 0; i < Items.size(); ++i)
        if (ItemText(Items[i]) != Shown[i]) return true;
    return false;
}

// parts[k] is compared with Shown[first + k]; parts past the shown items are ignored, and pictures
// never count as changed.
std::vector<int> TCombinedView::ChangedParts(const TStringArray& parts, int first) const {
    std::vector<int> changed;
    for (size_t k = 0; k < parts.size(); ++k) {
        const size_t i = size_t(first) + k;
        if (i >= Shown.size()) break;
        if (Items[i]->Kind() != nkPicture && parts[k] != Shown[i]) changed.push_back(static_cast<int>(i));
    }
    return changed;
}

// ---- positions kept item by item --------------------------------------------------

void TCombinedView::SetShown(size_t index, std::string part) {
    // index equal to Shown.size() appends, and any smaller index replaces. BadParts counts -1
    // lengths, so a replaced bad length is taken off before the new one is counted.
    const int length = Utf16Length(part);
    if (index == Shown.size()) {
        Shown.push_back(std::move(part));
        Lengths16.push_back(length);
    } else {
        if (Lengths16[index] < 0) --BadParts;
        Shown[index] = std::move(part);
        Lengths16[index] = length;
    }
    if (length < 0) ++BadParts;
}

// For the last item the result is 0. A 3-unit divider gives 5 between items, or 9 where the
// parents change.
int TCombinedView::SeparatorLength16(size_t index) const {
    if (index + 1 >= Items.size()) return 0;
    // Computed once per process, on first use.
    static const int divider = Utf16Length(DividerLine());
    // LF divider LF, and a second divider and LF where the parent changes.
    return divider + 2 + (ParentChanges[index] ? divider + 1 : 0);
}

// Builds the tree in linear time. Node i first gets item i - 1's span, with an invalid part
// counting 0, then adds its total into its parent, i + lowbit(i).
void TCombinedView::RebuildSpans() {
    const size_t n = Shown.size();
    Spans.assign(n + 1, 0);
    for (size_t i = 1; i <= n; ++i) {
        Spans[i] += std::max(Lengths16[i - 1], 0) + SeparatorLength16(i - 1);
        // i & (~i + 1) is i's lowest set bit: for 6 it is 2, so node 6 adds into node 8.
        const size_t parent = i + (i & (~i + 1));
        if (parent <= n) Spans[parent] += Spans[i];
    }
}

// Climbs from node index + 1 by the lowest set bit, changing every node whose range holds item
// index.
void TCombinedView::AddSpan(size_t index, int delta) {
    for (size_t i = index + 1; i < Spans.size(); i += i & (~i + 1))
        Spans[i] += delta;
}

// Sums items 0..index-1 by stripping the lowest set bit; index 6 adds node 6 (items 4 and 5) and
// node 4 (items 0 to 3). Clamping lets GetCount() give the whole length.
int TCombinedView::ItemStart16(int index) const {
    int sum = 0;
    for (size_t i = size_t(std::clamp(index, 0, GetCount())); i > 0; i -= i & (~i + 1))
        sum += Spans[i];
    return sum;
}

int TCombinedView::ItemEnd16(int index) const {
    // index must be a valid item index, because it is not clamped here.
    return ItemStart16(index) + std::max(Lengths16[size_t(index)], 0);
}

int TCombinedView::TextLength16() const {
    return ItemStart16(GetCount());
}

// The last item whose part begins at or before position.
int TCombinedView::ItemAtOrBefore16(int position) const {
    // A binary descent finds the largest count of whole spans whose sum is at most position, which
    // is the index of the item holding it. With spans of 10, 10 and 10, position 25 takes nodes 2
    // (sum 20) and stops, giving item 2.
    const size_t n = Spans.size() - 1;
    size_t count = 0, step = 1;
    while (step * 2 <= n)
        step *= 2;
    for (int rest = position; step > 0; step /= 2) {
        if (count + step <= n && Spans[count + step] <= rest) {
            count += step;
            rest -= Spans[count];
        }
    }
    // A position at the very end of the text stays on the last item.
    return std::min(int(count), GetCount() - 1);
}

void TCombinedView::ItemsCovering16(int from, int to, int& first, int& last) const {
    // An empty view, or a tree that does not match the items, reports -1 for both.
    if (Items.empty() || Spans.size() != Items.size() + 1) {
        first = last = -1;
        return;
    }
    const int length = TextLength16();
    from = std::clamp(from, 0, length);
    to = std::clamp(to, from, length);
    first = ItemAtOrBefore16(from);
    // E.g. item 0 spans 0..5 and its separator 5..10; to = 7 finds item 0, ends past 5, and so
    // takes last to 1.
    last = ItemAtOrBefore16(to);
    // An end inside the separator after an item reaches into the next one.
    if (to > ItemEnd16(last)) ++last;
}

// Only the accepted parts are replaced, and the tree moves by each part's change in length, so the
// cost follows the parts, not the book.
void TCombinedView::AcceptSlice(int first, const TStringArray& parts) {
    for (size_t k = 0; k < parts.size(); ++k) {
        const size_t i = size_t(first) + k;
        if (i >= Shown.size()) break;
        const int before = std::max(Lengths16[i], 0);
        SetShown(i, parts[k]);
        AddSpan(i, std::max(Lengths16[i], 0) - before);
    }
}

} // namespace aq
