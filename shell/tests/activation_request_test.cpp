/*
 * Checks the one-line activation request in both directions. The first test builds a line from
 * each token and parses it back, so maker and parser must agree; the second feeds malformed lines
 * to the parser alone.
 */
#include "shell/activation_request.h"

#include <gtest/gtest.h>

namespace fleetscan::shell {
namespace {

TEST(ActivationRequest, CarriesAUsableTokenAndLeavesOutAnyOther) {
  // Exactly at the limit, so one more x must drop the token.
  const QByteArray longest(kMaxActivationToken, 'x');
  const struct {
    QByteArray token;
    QByteArray line;
  } cases[] = {
      {"", "FLEETSCAN-DEMO ACTIVATE\n"},
      {"kwin-42_TIME1234", "FLEETSCAN-DEMO ACTIVATE kwin-42_TIME1234\n"},
      {longest, "FLEETSCAN-DEMO ACTIVATE " + longest + "\n"},
      {longest + "x", "FLEETSCAN-DEMO ACTIVATE\n"},  // too long: left out, not cut
      {"two words", "FLEETSCAN-DEMO ACTIVATE\n"},
      {"line\nbreak", "FLEETSCAN-DEMO ACTIVATE\n"},
      {"caf\xc3\xa9", "FLEETSCAN-DEMO ACTIVATE\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token.toStdString());
    const QByteArray line = MakeActivationRequest(c.token);
    EXPECT_EQ(line, c.line);
    EXPECT_LE(line.size(), kMaxActivationRequest);
    // A line without a token still parses, to an empty array; a refused line has no value and
    // would fail here.
    EXPECT_EQ(ParseActivationRequest(line), c.line == "FLEETSCAN-DEMO ACTIVATE\n" ? QByteArray() : c.token);
  }
}

TEST(ActivationRequest, RefusesEverythingButTheOneLine) {
  // The entry with a NUL gives its length, 23 characters plus NUL and newline, since otherwise it
  // would end at the NUL.
  const QByteArray garbage[] = {
      "",
      "\n",
      "FLEETSCAN-DEMO ACTIVATE",  // no newline
      "FLEETSCAN-DEMO ACTIVATE \n",
      "FLEETSCAN-DEMO ACTIVATE  token\n",
      "FLEETSCAN-DEMO ACTIVATE token extra\n",
      "FLEETSCAN-DEMO ACTIVATE\n\n",
      "FLEETSCAN-DEMO ACTIVATE\r\n",
      "fleetscan-demo activate\n",
      "FLEETSCAN-DEMO ACTIVATEX\n",
      "GET / HTTP/1.0\n",
      QByteArray("FLEETSCAN-DEMO ACTIVATE\0\n", 25),
      "FLEETSCAN-DEMO ACTIVATE " + QByteArray(kMaxActivationToken + 1, 'x') + "\n",
  };
  for (const QByteArray& line : garbage) {
    SCOPED_TRACE(line.toStdString());
    EXPECT_FALSE(ParseActivationRequest(line).has_value());
  }
}

}  // namespace

}  // namespace fleetscan::shell
