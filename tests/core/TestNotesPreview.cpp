// The notes preview: the markup the Export Notes window shows for a book, and
// plain titles written into markup so that they read back as written.
#include "export/msPreview.h"
#include "markup/msMarkup.h"
#include "model/msProject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace aq;

namespace {

// The exact text the preview gives when no ticked chapter or scene has notes with any visible
// character; the first two cases both expect it.
const std::string NoNotes =
    "There are no notes in the chapters and scenes ticked in File > Export Manuscript.\n";

// One named case: Fill builds the book in an empty project, Expected is the whole preview compared
// as one string, and Name goes into the failure message.
struct TPreviewCase {
    const char* Name;
    std::function<void(TMsProject&)> Fill;
    std::string Expected;
};

// Built after Fill has run, so NotesOptionsOf sees the filled project rather than an empty one.
TMsDocxOptions Notes(const TMsProject& project) {
    return NotesOptionsOf(project, true);
}

TEST(NotesPreview, ShowsTheNotesOfTickedChaptersAndScenes) {
    const TPreviewCase cases[] = {
        {"a book without notes",
         [](TMsProject& p) { p.AddChapter("One", -1)->AddScene("A", -1)->SetText("Text."); }, NoNotes},
        {"notes of spaces and line breaks count as none",
         [](TMsProject& p) {
             // Notes made only of spaces, tabs and line breaks, on the chapter and on its scene,
             // must give NoNotes, not an empty heading.
             TMsNode* one = p.AddChapter("One", -1);
             one->SetNotes(" \n\t\n");
             one->AddScene("A", -1)->SetNotes("\n\n");
         },
         NoNotes},
        {"a chapter with notes and two scenes, one with notes",
         [](TMsProject& p) {
             TMsNode* one = p.AddChapter("One", -1);
             one->SetNotes("Chapter notes.");
             // Quiet has no notes, so its heading is missing from the expected text; only Loud's
             // heading appears.
             one->AddScene("Quiet", -1);
             // The three line breaks come out as one empty line ("\n\n"), as each paragraph of
             // notes is separated by exactly one.
             one->AddScene("Loud", -1)->SetNotes("Scene notes.\n\n\nSecond paragraph.");
         },
         "**__One__**\n\nChapter notes.\n\n**Loud**\n\nScene notes.\n\nSecond paragraph.\n"},
        {"a chapter without notes of its own gets its heading for a scene's",
         [](TMsProject& p) { p.AddChapter("One", -1)->AddScene("A", -1)->SetNotes("Only here."); },
         "**__One__**\n\n**A**\n\nOnly here.\n"},
        {"a part with notes is shown like a chapter; later headings get an empty line first",
         [](TMsProject& p) {
             // The part is shown with the chapter heading format; Empty has neither notes nor
             // scenes and adds nothing, and Two's heading is preceded by an extra empty line
             // ("\n\n\n").
             p.AddPart("Book One", -1)->SetNotes("Part notes.");
             p.AddChapter("Empty", -1);
             p.AddChapter("Two", -1)->SetNotes("Two's notes.");
         },
         "**__Book One__**\n\nPart notes.\n\n\n**__Two__**\n\nTwo's notes.\n"},
        {"left-out chapters and scenes leave no trace",
         [](TMsProject& p) {
             TMsNode* one = p.AddChapter("One", -1);
             // Unticking comes before the notes are set, yet the notes still never reach the
             // preview.
             one->SetIncludeInExport(false);
             one->SetNotes("Left out.");
             TMsNode* two = p.AddChapter("Two", -1);
             TMsNode* gone = two->AddScene("Gone", -1);
             gone->SetNotes("Left out too.");
             // An unticked scene inside a ticked chapter: Two still gets its heading because Kept
             // has notes.
             gone->SetIncludeInExport(false);
             two->AddScene("Kept", -1)->SetNotes("Kept.");
         },
         "**__Two__**\n\n**Kept**\n\nKept.\n"},
        {"centring marks, tabs, formats and breaks are kept as markup",
         [](TMsProject& p) {
             // The "#" line in the notes becomes this break, written centred with its asterisks
             // escaped ("-> \\* \\* \\* <-"); the "<-" of the last line is dropped, while the tabs
             // and inline formats pass through.
             p.SetSceneBreak("* * *");
             p.AddChapter("One", -1)->SetNotes("-> Centred <-\n\t\tTwice in.\n*so* {red}red{/red} __under__\n"
                                               "#\n<- Flush.");
         },
         "**__One__**\n\n-> Centred <-\n\n\t\tTwice in.\n\n*so* {red}red{/red} __under__\n\n"
         "-> \\* \\* \\* <-\n\nFlush.\n"},
        {"titles with markup characters are escaped",
         [](TMsProject& p) {
             // Expected output shows *, _ and { escaped with a backslash, while } is left as it
             // is.
             TMsNode* one = p.AddChapter("*Draft* {red}x{/red}", -1);
             one->AddScene("snake_case __and__ **bold**", -1)->SetNotes("N.");
         },
         "**__\\*Draft\\* \\{red}x\\{/red}__**\n\n**snake\\_case \\_\\_and\\_\\_ \\*\\*bold\\*\\***\n\nN.\n"},
    };
    // A fresh project for each case, so no chapter or option carries over from the one before.
    for (const TPreviewCase& c : cases) {
        TMsProject project;
        c.Fill(project);
        EXPECT_EQ(NotesPreview(project, Notes(project)), c.Expected) << c.Name;
    }
}

TEST(NotesPreview, WriterIgnoresTheManuscriptsOwnParts) {
    // The writer is fed calls directly here rather than through NotesPreview.
    TPreviewWriter writer(DefaultDocxOptions());
    writer.TitlePage("Dusk", "Ann", 100);
    writer.Heading("One");
    writer.PartHeading("Book One");
    writer.Picture("/nowhere.png", "Map");
    // After a title page, a heading, a part heading, a picture and a blank paragraph, Lines is
    // still empty: the writer drops all five.
    writer.Para(pkBlank, 0, "");
    EXPECT_TRUE(writer.Lines().empty());
    writer.Para(pkFlush, 0, "Flush");
    writer.Para(pkIndented, 2, "In");
    writer.SceneBreak("");
    // Each kept paragraph is followed by an empty line; indent level 2 becomes two tabs, and a
    // break with empty text becomes "->  <-".
    EXPECT_EQ(writer.Lines(), (std::vector<std::string>{"Flush", "", "\t\tIn", "", "->  <-", ""}));
}

// Whatever the title, the heading reads back as the title, every visible
// character of it in the heading's format.
TEST(EnclosePlain, ReadsBackAsTheTitleInTheFormat) {
    // Titles that test the escaping: lone and paired markers, unmatched braces, single and doubled
    // trailing backslashes, a backslash before a marker, multibyte UTF-8, and markers at either
    // end.
    const char* const titles[] = {"Plain",
                                  "*Draft*",
                                  "**bold** and *it*",
                                  "a_b",
                                  "__under__",
                                  "_",
                                  "*",
                                  "***",
                                  "{red}x{/red}",
                                  "{=yellow}y{/=yellow}",
                                  "{",
                                  "}",
                                  "ends in \\",
                                  "C:\\\\",
                                  "\\*",
                                  "\\",
                                  "\\_x_\\",
                                  "back\\slash",
                                  "Dusk\xC2\xA0",
                                  "\xC2\xA0lead",
                                  "x **",
                                  "** x",
                                  "caf\xC3\xA9 \xF0\x9F\x98\x80 *",
                                  "a *b* c_"};
    for (const char* title : titles) {
        // Each title is tried inside the two heading formats the preview uses: bold underlined for
        // chapters and parts, bold alone for scenes.
        for (const auto& [open, close, fmt] : {std::tuple{"**__", "__**", TFmt(fmtBold | fmtUnderline)},
                                               std::tuple{"**", "**", TFmt(fmtBold)}}) {
            const std::string markup = EnclosePlain(title, open, close);
            std::string text;
            // The runs' texts joined together must equal the title byte for byte (checked below),
            // so no escape may be left over or lost.
            for (const TFmtRun& run : ParseRuns(markup)) {
                text += run.Text;
                const bool formatted = run.Fmt == fmt;
                const bool edge = run.Text.find_first_not_of(" \\\xC2\xA0") == std::string::npos;
                // Every run either carries exactly the heading's format, or is an unformatted edge
                // run as defined above.
                EXPECT_TRUE(formatted || (run.Fmt == 0 && edge))
                    << title << " -> " << markup << ": run \"" << run.Text << "\" has format " << run.Fmt;
            }
            EXPECT_EQ(text, title) << markup;
        }
    }
    EXPECT_EQ(EnclosePlain("Dusk", "**__", "__**"), "**__Dusk__**");
    // The final backslash goes after "**" unformatted, so the title still reads back as "C:\".
    EXPECT_EQ(EnclosePlain("C:\\", "**", "**"), "**C:**\\");
    // A title that is only a backslash gets no markers at all.
    EXPECT_EQ(EnclosePlain("\\", "**", "**"), "\\");
    // Four characters are escaped here, but } and the final backslash are left as they are.
    EXPECT_EQ(EscapeMarkup("*_{}\\"), "\\*\\_\\{}\\");
}

} // namespace
