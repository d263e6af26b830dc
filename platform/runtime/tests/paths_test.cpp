/*
 * Checks path handling that works on the text alone: joining, taking apart, recognising local
 * paths, and keeping names given from outside within a folder. Slash and backslash both count as
 * separators, whatever the platform.
 */
#include "runtime/paths.h"

#include <gtest/gtest.h>

using namespace vt;

TEST(Paths, JoinAddsOneSeparator) {
    EXPECT_EQ(joinPath("/data/app", "Vantrel.VTS"), "/data/app/Vantrel.VTS");
    EXPECT_EQ(joinPath("/data/app/", "Q1.xls"), "/data/app/Q1.xls");
    EXPECT_EQ(joinPath("C:\\Apps\\", "Q1.xls"), "C:\\Apps\\Q1.xls");
    EXPECT_EQ(joinPath("/", "x"), "/x");
    // An empty folder adds no separator, which would turn the relative name into one at the root.
    EXPECT_EQ(joinPath("", "x"), "x");
}

TEST(Paths, TakingApartAcceptsBothSeparators) {
    struct Case { const char* path; const char* parent; const char* last; const char* ext; };
    // A path that ends in a separator has an empty last component, and its parent is all that
    // stands before the separator. The parent of "/a" keeps its slash.
    for (const Case& c : {Case{"/a/b/c.txt", "/a/b", "c.txt", "txt"},
                          Case{"C:\\Cubes\\Sales.CUB", "C:\\Cubes", "Sales.CUB", "CUB"},
                          Case{"/a", "/", "a", ""},
                          Case{"name.tar.gz", "", "name.tar.gz", "gz"},
                          Case{"dir/sub\\", "dir/sub", "", ""}}) {
        EXPECT_EQ(parentFolder(c.path), c.parent) << c.path;
        EXPECT_EQ(lastComponent(c.path), c.last) << c.path;
        EXPECT_EQ(extensionOf(c.path), c.ext) << c.path;
    }
    EXPECT_EQ(splitPath("C:\\a/b\\\\c"), QStringList({"C:", "a", "b", "c"}));
}

TEST(Paths, LocalPathTest) {
    EXPECT_TRUE(looksLikeLocalPath("C:\\Cubes\\Sales.cub"));
    EXPECT_TRUE(looksLikeLocalPath("/home/u/Sales.cub"));
    // Two leading separators of either kind mean a server share, not a local path.
    EXPECT_FALSE(looksLikeLocalPath("\\\\server\\share\\x.cub"));
    EXPECT_FALSE(looksLikeLocalPath("//server/share"));
    EXPECT_FALSE(looksLikeLocalPath("OLAPSERVER"));
    EXPECT_FALSE(looksLikeLocalPath("C:"));
}

TEST(Paths, OutsideNamesStayInsideTheirFolder) {
    struct Case { const char* name; const char* result; };
    // A null result marks a refusal. Steps upward are allowed while they stay below the folder:
    // sub\..\x.txt goes down one and up one, but sub/../../x would end above it. The name "." is
    // refused as well, as it means the folder itself.
    for (const Case& c : {Case{"Sales.cub", "/app/Sales.cub"}, Case{"sub/x.txt", "/app/sub/x.txt"},
                          Case{"sub\\..\\x.txt", "/app/x.txt"}, Case{"./x", "/app/x"}, Case{"..", nullptr},
                          Case{"../x", nullptr}, Case{"sub/../../x", nullptr}, Case{"/etc/passwd", nullptr},
                          Case{"\\x", nullptr}, Case{"C:\\x", nullptr}, Case{"C:x", nullptr}, Case{"", nullptr},
                          Case{".", nullptr}}) {
        const auto got = pathInside("/app", c.name);
        if (c.result) EXPECT_EQ(got.value_or("<none>"), c.result) << c.name;
        else EXPECT_FALSE(got.has_value()) << c.name;
    }
    EXPECT_TRUE(isPlainFileName("Sales 2004.cub"));
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "C:x", "a\tb"}) EXPECT_FALSE(isPlainFileName(bad)) << bad;
}
