/*
 * Checks the backend's text rules from two sides. First it calls hvb::isCleanText directly with a
 * table of well-formed and malformed UTF-8 and control characters. Then it goes through the HTTP
 * endpoints of the BackendTest fixture. A parameter that is not clean text, or is too long, must
 * get status 400 and a failure body, and stored data must stay unchanged. Length limits count
 * characters, not bytes, so four-byte characters show that a text at its limit is stored whole and
 * one character more is refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "Api.h"
#include "BackendFixture.h"

// Each row is checked on its own, and its description is streamed into the failure message, so one
// failing row does not hide the others and is named in the output.
TEST(CleanText, AcceptsOnlyValidUtf8WithoutControlCharacters) {
  // The text is held as std::string so it can carry raw bytes, including an embedded NUL, which
  // the "NUL" row builds with an explicit length of 3.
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

// The surrogate is well-formed byte structure but not a valid character, so the refusal must come
// from decoding and not from a simple byte-range check.
TEST_F(BackendTest, TextParametersWithInvalidUtf8AreRefused) {
  Account a = signUp("a@example.com", false);
  // An encoded surrogate in a name: refused as a bad parameter, and nothing is stored.
  Reply reply =
      postReply("user/set_details",
                {{"user_id", std::to_string(a.id)}, {"token", a.token}, {"attr[name]", "Zo\xED\xA0\x80"}});
  EXPECT_EQ(reply.status, 400);
  EXPECT_TRUE(isFailure(reply.body));
  // Reading the account back shows the refused request stored nothing: the name is still the one
  // it had before.
  Json shown = get("user/show", {{"user_id", std::to_string(a.id)}, {"token", a.token}});
  EXPECT_EQ(shown["response"]["user"]["name"], "Carl Client");
}

// A text may be as long as its own limit in characters, in any script: a message or the texts of an
// account, at their limits in four-byte characters (some 120 and 310 KB once encoded), are stored whole.
TEST_F(BackendTest, TextsInAnyScriptAreTakenUpToTheirOwnLimits) {
  Account a = signUp("a@example.com", false);
  Account b = signUp("b@example.com", true);
  const std::string ida = std::to_string(a.id), idb = std::to_string(b.id);
  // Builds `times` copies of one character: with the four-byte face, 10000 copies are 40000 bytes
  // but still 10000 characters.
  auto repeated = [](const std::string& character, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += character;
    return text;
  };
  const std::string face = "\xF0\x9F\x98\x80";  // four bytes
  auto message = [&](const std::string& contents) {
    return postReply("message/create", {{"token", a.token},
                                        {"sender_id", ida},
                                        {"receiver_id", idb},
                                        {"contents", contents},
                                        {"date", "1"}});
  };
  // The same character count in characters of different byte widths must all pass, which holds
  // only if the limit counts characters.
  for (const std::string& contents :
       {repeated(face, 10000), repeated("\xE8\xAA\x9E", 10000), repeated("x", 10000)})
    ASSERT_TRUE(isSuccess(message(contents).body)) << contents.size();
  Json conversation =
      get("messages/conversation", {{"user_id_1", ida}, {"user_id_2", idb}, {"token", a.token}});
  // Index 2 holds the first message sent, and it must come back byte for byte, so the four-byte
  // text is not truncated or re-encoded.
  ASSERT_EQ(conversation["response"].size(), 3u);
  EXPECT_EQ(conversation["response"][2]["message"]["contents"], repeated(face, 10000));

  // 10001 characters is one past the limit; the error text gives the limit in characters, not
  // bytes.
  Reply tooLong = message(repeated(face, 10001));
  EXPECT_EQ(tooLong.status, 400);
  ASSERT_TRUE(isFailure(tooLong.body));
  EXPECT_EQ(tooLong.body["errors"][0], "\"contents\" is too long (at most 10000 characters).");

  // Five long fields of 5000 faces (20000 bytes each) and five short ones of 200 (800 bytes each)
  // make 104000 raw bytes; once encoded by query, each of these bytes takes three, about 312000,
  // which the assertion checks is over 300000.
  Fields details{{"user_id", ida}, {"token", a.token}};
  for (const char* name : {"skills", "experience", "description", "summary", "company_description"})
    details.emplace_back(std::string("attr[") + name + "]", repeated(face, 5000));
  for (const char* name : {"name", "user_city", "state", "company_name", "portfolio"})
    details.emplace_back(std::string("attr[") + name + "]", repeated(face, 200));
  ASSERT_GT(query(details).size(), 300000u);
  Reply saved = postReply("user/set_details", details);
  // The reply echoes every stored text, so only its first 300 characters are printed on failure.
  ASSERT_EQ(saved.status, 200) << saved.body.dump().substr(0, 300);
  EXPECT_EQ(saved.body["response"]["company_description"], repeated(face, 5000));
  EXPECT_EQ(saved.body["response"]["name"], repeated(face, 200));

  // A form past every request's need is refused before it is read.
  Reply huge = postReply("message/create", {{"token", a.token},
                                            {"sender_id", ida},
                                            {"receiver_id", idb},
                                            {"contents", std::string(600 * 1024, 'x')}});
  // A status of 413, not the 400 of a too-long field, shows the refusal comes from the overall
  // request size rather than from the per-field length check.
  EXPECT_EQ(huge.status, 413);
  EXPECT_TRUE(isFailure(huge.body));
}
