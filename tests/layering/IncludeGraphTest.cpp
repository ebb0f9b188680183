// The include graph of src/ follows the layers, and the check itself catches an include against them.
#include "IncludeGraph.h"

#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace fs = std::filesystem;

namespace {

TEST(IncludeGraph, SourceTreeFollowsTheLayers) {
    const Layering::Report report = Layering::Check(FB_SOURCE_DIR "/src", Layering::ProjectRules());
    // A nearly empty tree would have no violations either, so the file count shows that the check
    // had something to read.
    EXPECT_GT(report.files, 100);
    for (const Layering::Finding& finding : report.violations)
        ADD_FAILURE() << Layering::Describe(finding);
    // An exception nothing needs any more is only reported: another branch may still rely on it.
    for (const Layering::Exception& e : report.unusedExceptions)
        std::cout << "unused layering exception: " << e.file << " -> " << e.layer << "\n";
}

// Gives each test a folder of its own and a four-layer table: top uses mid, mid uses low, and
// hidden is linked privately by mid. One exception is needed by the tree below and one is not, so
// both outcomes can be seen.
class SmallTree : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        // The random suffix keeps runs that share the temp folder from writing into each other's
        // trees.
        _root = fs::temp_directory_path() / ("fb-layering-" + std::to_string(seed()));
        fs::create_directories(_root);
    }
    void TearDown() override { fs::remove_all(_root); }

    void Write(const std::string& path, const std::string& text) {
        fs::create_directories((_root / path).parent_path());
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before Check reads it.
        std::ofstream(_root / path) << text;
    }

    fs::path _root;
    Layering::Rules _rules{
        .layers = {{.path = "low", .uses = {}},
                   {.path = "mid", .uses = {"low"}, .sourcesUse = {"hidden"}},
                   {.path = "hidden", .uses = {}},
                   {.path = "top", .uses = {"mid"}}},
        .exceptions = {{.file = "low/Excused.cpp", .layer = "top", .reason = "a test"},
                       {.file = "low/Gone.cpp", .layer = "top", .reason = "nothing needs it"}},
        .systemHeaders = {{.prefix = "SDL", .layers = {"mid"}, .headersToo = false},
                          {.prefix = "json.hpp", .layers = {"top"}, .headersToo = false, .scope = {"top"}}},
    };
};

TEST_F(SmallTree, ReportsEachIncludeAgainstTheLayers) {
    Write("low/A.h", "#pragma once\n");
    Write("mid/B.h", "#include \"low/A.h\"\n");
    Write("top/C.cpp", "#include \"mid/B.h\"\n  #  include \"low/A.h\" // through mid\n");
    Write("low/Up.cpp", "#include \"low/A.h\"\n#include \"mid/B.h\"\n");
    // No top/C.h is ever written; the target is judged by its path alone, and the exception covers
    // it.
    Write("low/Excused.cpp", "#include \"top/C.h\"\n");
    Write("mid/Private.cpp", "#include \"hidden/H.h\"\n#include <SDL.h>\n");
    Write("mid/Private.h", "#include \"hidden/H.h\"\n#include <SDL.h>\n");
    Write("top/Hidden.cpp", "#include \"hidden/H.h\"\n#include <SDL_ttf.h>\n");
    // "C.h" resolves to no file and lies in no layer, so it is passed over; "../low/A.h" resolves
    // to low, which top reaches through mid.
    Write("top/Sibling.cpp", "#include \"C.h\"\n#include \"../low/A.h\"\n");
    Write("stray/D.cpp", "\n");
    // The json.hpp rule has only top in its scope, so this include from low passes although low is
    // not among the allowed layers.
    Write("low/Json.h", "#include <json.hpp>\n");
    Write("top/Json.h", "#include <json.hpp>\n");
    Write("top/Json.cpp", "#include <json.hpp>\n");

    const Layering::Report report = Layering::Check(_root, _rules);
    std::vector<std::string> found;
    for (const Layering::Finding& f : report.violations)
        found.push_back(Layering::Describe(f));
    // The whole list is compared, order included: files sorted by path, then lines in file order.
    // Files missing from it, such as mid/Private.cpp, must have passed.
    EXPECT_EQ(found,
              (std::vector<std::string>{
                  "low/Up.cpp:2: #include \"mid/B.h\": low may not include mid",
                  "mid/Private.h:1: #include \"hidden/H.h\": hidden is linked privately: a header may not "
                  "include it",
                  "mid/Private.h:2: #include <SDL.h>: only this layer's sources may include it",
                  "stray/D.cpp: is in no layer: add its folder to the layer table",
                  "top/Hidden.cpp:1: #include \"hidden/H.h\": top may not include hidden",
                  "top/Hidden.cpp:2: #include <SDL_ttf.h>: this layer may not include it",
                  "top/Json.h:1: #include <json.hpp>: only this layer's sources may include it",
              }));
    ASSERT_EQ(report.unusedExceptions.size(), 1u);
    EXPECT_EQ(report.unusedExceptions[0].file, "low/Gone.cpp");
}

} // namespace
