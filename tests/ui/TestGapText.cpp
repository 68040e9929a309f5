// The editor's shadow text, driven by thousands of random replacements and
// checked after each against a plain string: what each replacement returns,
// the length, the whole text and random stretches of it. Positions are UTF-16
// units, so a replacement may fall inside a surrogate pair and must keep both
// halves exactly as they are.
#include "RandomText.h"
#include "editor/GapText.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QString Clamped(const QString& text, int pos, int length) {
    pos = std::clamp(pos, 0, int(text.size()));
    length = std::clamp(length, 0, int(text.size()) - pos);
    return text.mid(pos, length);
}

TEST(GapText, FollowsAStringThroughRandomReplacements) {
    for (unsigned seed : {11u, 12u, 13u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TRandomText random(seed);
        TGapText gap;
        QString model = random.Text(40);
        gap.Reset(model);
        int caret = 0;
        for (int step = 0; step < 8000; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const int length = int(model.size());
            int pos = 0, count = 0;
            QString text;
            switch (random.Int(0, 9)) {
            case 0: // anywhere, also outside the text (clamped)
                pos = random.Int(-3, length + 3);
                count = random.Int(-2, 12);
                text = random.Text(random.Int(0, 4));
                break;
            case 1: // a paste big enough to make the gap grow
                pos = random.Int(0, length);
                count = random.Int(0, 3);
                text = random.Text(random.Int(200, 1500));
                break;
            case 2: // a cut, kept in bounds so the text does not only grow
                pos = random.Int(0, length);
                count = random.Int(0, 400);
                break;
            case 3: // a new text
                model = random.Text(random.Int(0, 300));
                gap.Reset(model);
                caret = random.Int(0, int(model.size()));
                continue;
            default: // typing and deleting at the caret, which moves now and then
                if (random.Int(0, 5) == 0) caret = random.Int(0, length);
                caret = std::min(caret, length);
                if (random.Int(0, 3) == 0) {
                    pos = std::max(0, caret - 1); // backspace
                    count = caret - pos;
                } else {
                    pos = caret;
                    text = random.Text(1);
                }
                break;
            }
            const QString expected = Clamped(model, pos, count);
            ASSERT_EQ(gap.Replace(pos, count, text), expected);
            const int at = std::clamp(pos, 0, length);
            model.replace(at, expected.size(), text);
            caret = at + int(text.size());

            ASSERT_EQ(gap.Length(), model.size());
            ASSERT_EQ(gap.Text(), model);
            for (int k = 0; k < 6; ++k) {
                const int p = random.Int(-2, int(model.size()) + 2), n = random.Int(-2, 40);
                ASSERT_EQ(gap.Mid(p, n), Clamped(model, p, n)) << "mid " << p << " " << n;
            }
        }
    }
}

// Cuts and insertions between the two units of a pair leave the units as
// they are: the shadow text is compared unit for unit with Qt's.
TEST(GapText, SurrogatePairsSplitByAChangeKeepTheirUnits) {
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // two units
    TGapText gap;
    gap.Reset(QStringLiteral("a") + face + QStringLiteral("b"));
    EXPECT_EQ(gap.Replace(2, 0, QStringLiteral("x")), QString());
    EXPECT_EQ(gap.Mid(1, 1), QString(face[0]));
    EXPECT_EQ(gap.Mid(3, 1), QString(face[1]));
    EXPECT_EQ(gap.Replace(2, 1, {}), QStringLiteral("x"));
    EXPECT_EQ(gap.Text(), QStringLiteral("a") + face + QStringLiteral("b"));
    EXPECT_EQ(gap.Replace(2, 2, {}), QString(face[1]) + QStringLiteral("b"));
    EXPECT_EQ(gap.Replace(1, 1, face), QString(face[0]));
    EXPECT_EQ(gap.Text(), QStringLiteral("a") + face);
}

} // namespace
