#pragma once

#include <filesystem>
#include <string>

namespace fp::test {

// A fresh, empty folder under the system's temp folder. It is removed when the test that
// made it ends, unless that test failed: then it stays for inspection and the test's output
// names it. Folders made outside a test (a suite's set-up) go when the program ends.
std::filesystem::path MakeTempDir(const std::string& name);

}  // namespace fp::test
