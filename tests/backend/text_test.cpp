#include <gtest/gtest.h>

#include <string>

#include "Api.h"
#include "BackendFixture.h"

TEST(CleanText, AcceptsOnlyValidUtf8WithoutControlCharacters) {
  struct Case {
    const char* what;
    std::string text;
    bool clean;
  } cases[] = {
      {"empty", "", true},
      {"plain text with tab and line breaks", "Logo design\tand\r\nbranding", true},
      {"two, three and four byte characters", "Zoë, 5 €, 😀", true},
      {"the last code point", "\xF4\x8F\xBF\xBF", true},
      {"the character before the surrogates", "\xED\x9F\xBF", true},
      {"the character after the surrogates", "\xEE\x80\x80", true},
      {"overlong slash in two bytes", "\xC0\xAF", false},
      {"overlong two-byte form of a letter", "\xC1\x81", false},
      {"overlong slash in three bytes", "\xE0\x80\xAF", false},
      {"overlong three-byte form just below U+0800", "\xE0\x9F\xBF", false},
      {"overlong slash in four bytes", "\xF0\x80\x80\xAF", false},
      {"overlong four-byte form just below U+10000", "\xF0\x8F\xBF\xBF", false},
      {"high surrogate", "\xED\xA0\x80", false},
      {"low surrogate", "\xED\xBF\xBF", false},
      {"surrogate pair encoded separately", "\xED\xA0\xBD\xED\xB8\x80", false},
      {"just past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"five-byte lead", "\xF8\x88\x80\x80\x80", false},
      {"lead byte F5", "\xF5\x80\x80\x80", false},
      {"lone continuation byte", "a\x80z", false},
      {"sequence cut short at the end", "ab\xE2\x82", false},
      {"sequence cut short by an ASCII byte", "\xE2\x82z", false},
      {"byte FF", "\xFF", false},
      {"NUL", std::string("a\0b", 3), false},
      {"escape", "a\x1B[2Jb", false},
      {"delete", "a\x7F", false},
  };
  for (const auto& c : cases) EXPECT_EQ(hvb::isCleanText(c.text), c.clean) << c.what;
}

TEST_F(BackendTest, TextParametersWithInvalidUtf8AreRefused) {
  Account a = signUp("a@example.com", false);
  // An encoded surrogate in a name: refused as a bad parameter, and nothing is stored.
  Reply reply =
      postReply("user/set_details",
                {{"user_id", std::to_string(a.id)}, {"token", a.token}, {"attr[name]", "Zo\xED\xA0\x80"}});
  EXPECT_EQ(reply.status, 400);
  EXPECT_TRUE(isFailure(reply.body));
  Json shown = get("user/show", {{"user_id", std::to_string(a.id)}, {"token", a.token}});
  EXPECT_EQ(shown["response"]["user"]["name"], "Carl Client");
}
