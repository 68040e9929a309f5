// aqtool runs and aqtool plain as a writer or a script calls them: how each
// paragraph of markup is read, and a book's text without its markup.
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include "model/msProject.h"
#include "model/msText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace aq;

namespace {

using TRuns = std::vector<std::pair<std::string, int>>;

// One JSON array per output line, read back as (text, format) pairs.
std::vector<TRuns> ReadRunLines(const std::string& out) {
    std::vector<TRuns> lines;
    size_t start = 0;
    while (start < out.size()) {
        const size_t end = out.find('\n', start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "output does not end with a line feed";
            break;
        }
        QJsonParseError error;
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray::fromStdString(out.substr(start, end - start)), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << out.substr(start, end - start);
        EXPECT_TRUE(doc.isArray()) << out.substr(start, end - start);
        TRuns runs;
        for (const QJsonValue& v : doc.array())
            runs.emplace_back(v.toObject().value("text").toString().toStdString(),
                              v.toObject().value("fmt").toInt(-1));
        lines.push_back(runs);
        start = end + 1;
    }
    return lines;
}

TEST(AqtoolRunsTest, EachLineIsReadOnItsOwn) {
    TScratchDir scratch;
    const std::string file = scratch / "scene.txt";
    // The asterisk at the end of the first line must not close over the line feed.
    WriteAll(file, "She was *very\r\ntired*.\n\n{red}\"warm\"{/red} \\*day\\* \xC3\xA9\n**a*b**\n");
    const std::vector<TRuns> expected = {
        {{"She was *very", 0}}, {{"tired*.", 0}}, {}, {{"\"warm\"", 0x10}, {" *day* \xC3\xA9", 0}},
        {{"a", 2}, {"b", 3}}, // the single asterisk finds the bold closer and opens italic
    };
    for (const auto& [words, input] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"runs", file}, "/dev/null"}, {{"runs"}, file}, {{"runs", "-"}, file}}) {
        SCOPED_TRACE(words.size() == 1 ? "standard input" : words[1]);
        const TRun run = RunAqtool(words, input);
        EXPECT_EQ(run.Code, 0);
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(ReadRunLines(run.Out), expected) << run.Out;
    }

    const TRun empty = RunAqtool({"runs"});
    EXPECT_EQ(empty.Code, 0);
    EXPECT_EQ(ReadRunLines(empty.Out), std::vector<TRuns>{{}});
}

// A text that is not all UTF-8 (a Latin-1 draft, a cut sequence) still gives
// JSON that is valid UTF-8: each stray byte is U+FFFD, every other character
// comes out as it is, not as an escape.
TEST(AqtoolRunsTest, TextThatIsNotUtf8StillGivesValidUtf8Json) {
    TScratchDir scratch;
    const std::string file = scratch / "latin1.txt";
    WriteAll(file, "Caf\xE9 *cr\xE8me* \xE2\x80\x94 \xF0\x9F\x93\x96 end\xE2\x82\n");
    const TRun run = RunAqtool({"runs", file});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(CleanValue(run.Out), run.Out) << "not valid UTF-8: " << testing::PrintToString(run.Out);
    EXPECT_NE(run.Out.find("\xE2\x80\x94 \xF0\x9F\x93\x96"), std::string::npos) << run.Out;
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<TRuns> expected = {{{"Caf" + fffd + " ", 0},
                                          {"cr" + fffd + "me", 1},
                                          {" \xE2\x80\x94 \xF0\x9F\x93\x96 end" + fffd + fffd, 0}}};
    EXPECT_EQ(ReadRunLines(run.Out), expected) << run.Out;
}

TEST(AqtoolRunsTest, FailuresAndWrongCalls) {
    TScratchDir scratch;
    const TRun missing = RunAqtool({"runs", scratch / "nowhere.txt"});
    EXPECT_EQ(missing.Code, 1);
    EXPECT_EQ(missing.Out, "");
    EXPECT_EQ(missing.Err.rfind("aqtool runs: ", 0), 0u) << missing.Err;

    const TRun extra = RunAqtool({"runs", scratch / "a.txt", scratch / "b.txt"});
    EXPECT_EQ(extra.Code, 2);
    EXPECT_EQ(extra.Out, "");
    EXPECT_NE(extra.Err.find("usage: aqtool runs [FILE]"), std::string::npos) << extra.Err;
}

TEST(AqtoolPlainTest, PrintsTheStoryWithoutMarkup) {
    TScratchDir scratch;
    const std::string folder = scratch / "Book.aqproj";
    {
        TMsProject book;
        book.SetTitle("Book");
        TMsNode* one = book.AddChapter("One", 0);
        one->AddScene("Ball", 0)->SetText(
            "-> The Ball <-\n<- She was *very* tired.\n\n{red}Warm{/red} __day__.\n"
            "***\nAfter\\*wards.");
        one->AddScene("Empty", 1)->SetText("");
        TMsNode* two = book.AddChapter("Two", 1);
        two->AddScene("End", 0)->SetText("\tx **bold** y");
        book.AddNote("Research", 0, nullptr)->SetText("not part of the story");
        book.SaveAs(folder);
    }
    const TRun run = RunAqtool({"plain", folder});
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out, "One\n"
                       "\n"
                       "The Ball\nShe was very tired.\n\nWarm day.\n***\nAfter*wards.\n"
                       "\n"
                       "Two\n"
                       "\n"
                       "\tx bold y\n");

    const TRun missing = RunAqtool({"plain", scratch / "Nowhere.aqproj"});
    EXPECT_EQ(missing.Code, 1);
    EXPECT_EQ(missing.Out, "");
    EXPECT_EQ(missing.Err.rfind("aqtool plain: ", 0), 0u) << missing.Err;

    EXPECT_EQ(RunAqtool({"plain"}).Code, 2);
}

} // namespace
