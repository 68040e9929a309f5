// Showing a place of the book in the main window, for the windows that list
// places (Find, the text checks): the item selected in the outline and shown
// on its own, and the place marked in its text or notes.
#pragma once

#include "search/msSearch.h"

namespace aq {
class TMsNode;
} // namespace aq

class INavigator {
public:
    virtual ~INavigator() = default;
    // Clears both editors' match marks, selects the item in the outline and
    // shows it (a scene on its own, never inside its combined chapter), then
    // marks the place (1-based code point start, length) in the editor that
    // shows its text or notes and puts the caret there. Nothing is marked when
    // no pane shows that text as it is stored (a combined view, a picture).
    virtual void ShowPlace(aq::TMsNode* node, aq::TMsSearchWhere where, int start, int length) = 0;
};
