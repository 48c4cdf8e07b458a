/*
 * Pins how a Status pairs its category, errno code and message, and how StatusOr holds either a
 * value or a failing Status. The Status tests build objects through the factories and compare what
 * the accessors return, with FromErrno run over a table of errno values. The StatusOr test then
 * wraps a value, a failure and a plain OK, which is not accepted in place of a value.
 */
#include "runtime/core/status.h"

#include <gtest/gtest.h>

#include "runtime/core/status_or.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace fleetscan::rt {
namespace {

TEST(StatusTest, SuccessHasNoCodeAndNoMessage) {
  const Status ok;
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.category(), Status::Category::kOk);
  EXPECT_EQ(ok.code(), 0);
  EXPECT_EQ(ok.message(), "");
  EXPECT_EQ(ok.ToString(), "OK");
}

// An empty action drops its part together with the colon, so ENOTDIR gives the name, one colon and
// the reason. The expected reasons come from strerror, as their wording belongs to the C library;
// the EFBIG row alone fixes the words.
TEST(StatusTest, FromErrnoNamesTheFileTheActionAndTheSystemsReason) {
  struct Case {
    int errnum;
    const char* action;
    std::string message;
    Status::Category category;
  };
  const Case cases[] = {
      {ENOENT, "cannot open", std::string("a/F.DAT: cannot open: ") + std::strerror(ENOENT),
       Status::Category::kNotFound},
      {ENOTDIR, "", std::string("a/F.DAT: ") + std::strerror(ENOTDIR), Status::Category::kNotFound},
      {EIO, "cannot read", std::string("a/F.DAT: cannot read: ") + std::strerror(EIO),
       Status::Category::kSystemError},
      {EFBIG, "cannot write the new file", "a/F.DAT: cannot write the new file: File too large",
       Status::Category::kSystemError},
      {EACCES, "", std::string("a/F.DAT: ") + std::strerror(EACCES),
       Status::Category::kSystemError},
      {ENOMEM, "cannot get the memory it needs",
       std::string("a/F.DAT: cannot get the memory it needs: ") + std::strerror(ENOMEM),
       Status::Category::kNoMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errnum);
    const Status s = Status::FromErrno(c.errnum, "a/F.DAT", c.action);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.category(), c.category);
    EXPECT_EQ(s.code(), c.errnum);
    EXPECT_EQ(s.message(), c.message);
  }
}

TEST(StatusTest, CorruptAndInvalidArgumentAreDifferentCategories) {
  const Status corrupt = Status::Corrupt("F.DAT: not a demo data file");
  const Status argument = Status::InvalidArgument("F.DAT: access mode 0x40 is not offered");
  EXPECT_TRUE(corrupt.IsCorrupt());
  EXPECT_FALSE(corrupt.IsInvalidArgument());
  EXPECT_TRUE(argument.IsInvalidArgument());
  EXPECT_FALSE(argument.IsCorrupt());
  // Both keep the code the file object has always reported.
  EXPECT_EQ(corrupt.code(), EINVAL);
  // The code cannot tell these two apart, so callers have to go by the category.
  EXPECT_EQ(argument.code(), EINVAL);
  EXPECT_EQ(corrupt.ToString(), "Corrupt: F.DAT: not a demo data file");
  EXPECT_EQ(Status::Busy("F.DAT: another build").code(), EBUSY);
  EXPECT_EQ(Status::NotFound("F.DAT: gone").code(), ENOENT);
  // Refused takes its code from the caller, while Busy and NotFound above bring their own.
  EXPECT_EQ(Status::Refused(EISDIR, "F.DAT: Is a directory").category(),
            Status::Category::kRefused);
}

// A value or why there is none; never neither.
TEST(StatusOrTest, HoldsAValueOrAFailure) {
  StatusOr<std::string> value(std::string("found"));
  // ASSERT rather than EXPECT: the lines below dereference the value and must not run without one.
  ASSERT_TRUE(value.ok());
  EXPECT_TRUE(value.status().ok());
  EXPECT_EQ(*value, "found");
  EXPECT_EQ(value->size(), 5u);

  const StatusOr<std::string> failure(Status::NotFound("F.DAT: gone"));
  EXPECT_FALSE(failure.ok());
  EXPECT_EQ(failure.status().message(), "F.DAT: gone");

  // An OK status carries no value, so it is turned into an InvalidArgument failure.
  const StatusOr<int> neither(Status::Ok());
  EXPECT_FALSE(neither.ok());
  EXPECT_TRUE(neither.status().IsInvalidArgument());
}

}  // namespace
}  // namespace fleetscan::rt
