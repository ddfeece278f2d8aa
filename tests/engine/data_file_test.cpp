// Data files read into plain values: every kind the game's data uses, dotted paths into
// nested tables, arrays in the file's order, and a fault named by file and line.
#include "engine/platform/data_file.h"

#include "support/temp_dir.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fp {
namespace {

std::filesystem::path Write(const std::string& name, const std::string& text) {
  const std::filesystem::path file = test::MakeTempDir("data_file") / name;
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

TEST(DataFile, ReadsTextsFlagsNumbersArraysAndTablesByDottedPath) {
  const std::filesystem::path file = Write("a.toml",
                                           "display = \"IH1066\"\n"
                                           "[engine]\nfuel = \"diesel\"\nmax_rpm = 2800\n"
                                           "[boost]\nhas_turbo = true\n"
                                           "[[class]]\nname = \"B\"\nvehicles = [\"x\", \"y\"]\n"
                                           "[[class]]\nname = \"A\"\n");
  std::string error;
  const std::optional<DataValue> root = ReadDataFile(file, error);
  ASSERT_TRUE(root) << error;
  EXPECT_EQ(root->Get("display").Text(), "IH1066");
  EXPECT_EQ(root->Get("engine.fuel").Text(), "diesel");
  EXPECT_EQ(root->Get("engine.max_rpm").Number(), 2800);
  EXPECT_EQ(root->Get("boost.has_turbo").Bool(), true);
  // A value of another kind answers nothing rather than a converted value.
  EXPECT_FALSE(root->Get("boost.has_turbo").Text());
  EXPECT_FALSE(root->Get("engine.fuel").Bool());
  // Absent keys, paths through a value that is not a table; arrays keep the file's order,
  // tables are by key.
  EXPECT_FALSE(root->Get("engine.idle"));
  EXPECT_FALSE(root->Get("display.more"));
  EXPECT_FALSE(root->Get("nothing.at.all"));
  const std::vector<DataValue>& classes = root->Get("class").Items();
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(classes[0].Get("name").Text(), "B");
  EXPECT_EQ(classes[1].Get("name").Text(), "A");
  ASSERT_EQ(classes[0].Get("vehicles").Items().size(), 2u);
  EXPECT_EQ(classes[0].Get("vehicles").Items()[1].Text(), "y");
  EXPECT_TRUE(classes[1].Get("vehicles").Items().empty());
  ASSERT_EQ(root->Fields().size(), 4u);
  EXPECT_EQ(root->Fields()[0].first, "boost");
  EXPECT_EQ(root->Fields()[3].first, "engine");
}

TEST(DataFile, AFaultNamesTheFileAndTheLine) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"a = 1\n[b\nc = 2\n", ": line 2: expected valid TOML ("},
      {"a = \"open\n", ": line 1: expected valid TOML ("},
  };
  for (const Case& c : cases) {
    const std::filesystem::path file = Write("bad.toml", c.text);
    std::string error;
    EXPECT_FALSE(ReadDataFile(file, error)) << c.text;
    EXPECT_EQ(error.rfind(file.string() + c.says, 0), 0u) << error;
  }
  std::string error;
  EXPECT_FALSE(ReadDataFile(test::MakeTempDir("data_file") / "none.toml", error));
  EXPECT_NE(error.find("none.toml: expected a readable file"), std::string::npos) << error;
}

}  // namespace
}  // namespace fp
