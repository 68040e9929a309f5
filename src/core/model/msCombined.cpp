#include "msCombined.h"

#include "markup/msParagraphMarks.h"
#include "model/msProject.h"
#include "model/msText.h"

namespace {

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

} // namespace

void TCombinedView::Clear() {
    Items.clear();
    ParentChanges.clear();
    Shown.clear();
}

bool TCombinedView::Build(TMsNode* root) {
    Clear();
    if (root) CollectItems(root, Items);
    ParentChanges.assign(Items.size(), false);
    for (size_t i = 0; i + 1 < Items.size(); ++i)
        ParentChanges[i] = Items[i]->Parent() != Items[i + 1]->Parent();
    for (const TMsNode* item : Items)
        Shown.push_back(ItemText(item));
    return !Items.empty();
}

bool TCombinedView::IsPicture(int index) const {
    return GetItem(index)->Kind() == nkPicture;
}

TMsNode* TCombinedView::ItemWithDivider() const {
    const std::string divider = DividerLine();
    for (TMsNode* item : Items)
        if (item->Kind() != nkPicture && item->Text().find(divider) != std::string::npos) return item;
    return nullptr;
}

std::string TCombinedView::ItemText(const TMsNode* node) {
    return node->Kind() == nkPicture ? PictureLine(node->Title()) : NormaliseLineEndings(node->Text());
}

std::string TCombinedView::Join(const TStringArray& parts) const {
    const std::string separator = "\n" + DividerLine();
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            text += separator;
            if (ParentChanges[i - 1]) text += separator;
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
    return Join(texts);
}

bool TCombinedView::Split(const std::string& edited, TStringArray& parts) const {
    parts.clear();
    if (Items.empty()) return false;
    const std::string text = NormaliseLineEndings(edited);
    const std::string separator = "\n" + DividerLine();
    const size_t sepLen = separator.size();
    const size_t last = Items.size() - 1;
    // A separator is the LF and divider followed by another LF.
    auto separatorAt = [&](size_t pos) {
        return text.compare(pos, sepLen, separator) == 0 && pos + sepLen < text.size() &&
               text[pos + sepLen] == '\n';
    };
    TStringArray found(Items.size());
    size_t i = 0, c = 0, p = 0;
    for (;;) {
        size_t e = text.find(separator, p);
        while (e != std::string::npos && !separatorAt(e))
            e = text.find(separator, e + 1);
        if (e == std::string::npos) {
            if (i != last) return false;
            found[i] = text.substr(c);
            break;
        }
        if (i == last) return false;
        // A divider straight after a separator ends the part before it begins: empty.
        found[i] = e >= c ? text.substr(c, e - c) : std::string();
        p = e + sepLen;
        const bool second = separatorAt(p);
        if (second) p += sepLen;
        if (second != ParentChanges[i]) return false;
        c = p + 1;
        ++i;
    }
    const std::string divider = DividerLine();
    for (size_t k = 0; k < Items.size(); ++k) {
        if (Items[k]->Kind() == nkPicture) {
            if (found[k] != ItemText(Items[k])) return false;
        } else if (found[k].find(divider) != std::string::npos) {
            return false;
        }
    }
    // The separators alone must account for everything between the parts.
    if (Join(found) != text) return false;
    parts = std::move(found);
    return true;
}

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
    if (Shown.size() != Items.size()) return true;
    for (size_t i = 0; i < Items.size(); ++i)
        if (ItemText(Items[i]) != Shown[i]) return true;
    return false;
}

std::vector<int> TCombinedView::ChangedParts(const TStringArray& parts) const {
    std::vector<int> changed;
    for (size_t i = 0; i < parts.size() && i < Shown.size(); ++i)
        if (Items[i]->Kind() != nkPicture && parts[i] != Shown[i]) changed.push_back(static_cast<int>(i));
    return changed;
}
