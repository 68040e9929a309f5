// The outline's icons, painted at the outline's zoom, and the zoom itself put
// into effect on the tree (its font, indentation and icons).
#pragma once

#include <QIcon>
#include <QPixmap>
#include <vector>

class TOutlineTree;

// The side of an outline icon in pixels: 16 at 100 %.
int OutlineIconSize(int treePercent);
// Icon index (IconFor) drawn size pixels square at a pixel ratio, on a
// transparent ground.
QPixmap DrawOutlineIcon(int index, int size, qreal pixelRatio);
// The nine icons in image-index order, each drawn for plain and 2x screens
// (and for screenRatio when that is another), so it is crisp on any of them.
std::vector<QIcon> MakeIcons(int treePercent, qreal screenRatio = 1);
// The outline's font, indentation and icons at the outline zoom.
void ApplyTreeZoom(TOutlineTree& tree, int treePercent);
