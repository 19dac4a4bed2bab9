// The I/O error text: the C library's message, " (os error N)", and the
// three fixed texts.
#include "core/files/io_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace penrook {
namespace {

// An error number and the complete text expected for it, with the number repeated in the suffix.
struct ErrnoCase {
  int number;
  const char* text;
};

// Makes a failing case show its error number in place of the struct's raw bytes.
void PrintTo(const ErrnoCase& c, std::ostream* os) {
  *os << c.number;
}

class IoErrorText : public ::testing::TestWithParam<ErrnoCase> {};

// The plain text and the text inside the error object must agree, so a caller may use either.
TEST_P(IoErrorText, IsTheMessageFollowedByTheNumber) {
  EXPECT_EQ(io_error_text(GetParam().number), GetParam().text);
  EXPECT_EQ(io_error(GetParam().number).text, GetParam().text);
}

// The wording and the numbers are those of Linux with the GNU C library; another platform may
// number ELOOP other than 40 or word a message differently.
INSTANTIATE_TEST_SUITE_P(
    CommonErrors, IoErrorText,
    ::testing::Values(ErrnoCase{ENOENT, "No such file or directory (os error 2)"},
                      ErrnoCase{EACCES, "Permission denied (os error 13)"},
                      ErrnoCase{EEXIST, "File exists (os error 17)"},
                      ErrnoCase{ENOTDIR, "Not a directory (os error 20)"},
                      ErrnoCase{EISDIR, "Is a directory (os error 21)"},
                      ErrnoCase{ENOSPC, "No space left on device (os error 28)"},
                      ErrnoCase{EROFS, "Read-only file system (os error 30)"},
                      ErrnoCase{ENAMETOOLONG, "File name too long (os error 36)"},
                      ErrnoCase{ELOOP, "Too many levels of symbolic links (os error 40)"},
                      ErrnoCase{EIO, "Input/output error (os error 5)"}));

TEST(IoErrorTextUnknown, AnUnknownNumberStillNamesTheNumber) {
  // The number appears twice because the C library's own message for an unknown error already
  // holds it.
  EXPECT_EQ(io_error_text(9999), "Unknown error 9999 (os error 9999)");
}

// These failures come with no error number from the system, so their texts carry no "(os error N)"
// suffix.
TEST(IoErrorTextFixed, TheThreeFixedTexts) {
  EXPECT_EQ(kInvalidUtf8Text, "stream did not contain valid UTF-8");
  EXPECT_EQ(kNulInPathText, "file name contained an unexpected NUL byte");
  EXPECT_EQ(kWriteZeroText, "failed to write whole buffer");
}

}  // namespace
}  // namespace penrook
