// The desktop's hand-offs of the phone's composers and share sheets: the
// addresses they open, and what they answer when nothing opens them.

#include <gtest/gtest.h>

#include <QUrlQuery>

#include "common/UrlRecorder.h"
#include "platform/system/Composers.h"

using halvery::MailComposer;
using halvery::ShareSheet;

namespace {

// The decoded value of a query item of a fully encoded address.
QString item(const QUrl& url, const QString& name) {
  // The query is taken fully encoded so that a '&', '+' or '=' inside a value stays escaped while
  // the query is split into items. Only the chosen item is then decoded.
  return QUrlQuery(url.query(QUrl::FullyEncoded)).queryItemValue(name, QUrl::FullyDecoded);
}

}  // namespace

// Recipients are comma-joined into the path with each one percent-encoded. The space becomes %20
// and the '?' becomes %3F, so it cannot open the query, while '@' stays as it is.
TEST(Composers, MailtoCarriesRecipientsSubjectAndBodyEncoded) {
  MailComposer mail;
  mail.setToRecipients({"hello@halvery.example", "a b?c@x.example"});
  mail.setSubject("Hi & bye");
  mail.setMessageBody("one + two = 3 #1\nnext line 100%");
  const QUrl url = mail.mailtoURL();
  EXPECT_EQ(url.scheme(), "mailto");
  EXPECT_EQ(url.path(QUrl::FullyEncoded), "hello@halvery.example,a%20b%3Fc@x.example");
  EXPECT_EQ(item(url, "subject"), "Hi & bye");
  // The body's single '\n' comes back as "\r\n", so the composer turns each line break into CRLF.
  EXPECT_EQ(item(url, "body"), "one + two = 3 #1\r\nnext line 100%");
  // An unescaped '#' in the body would have started a fragment and cut the body short. An empty
  // fragment shows the '#' was encoded.
  EXPECT_TRUE(url.fragment().isEmpty());
}

// Unset fields add no query items. With no recipient the path is empty, which gives
// "mailto:?body=…". The '!' is encoded as %21.
TEST(Composers, MailtoWithoutBodyOrSubjectIsJustTheAddress) {
  MailComposer mail;
  mail.setToRecipients({"hello@halvery.example"});
  EXPECT_EQ(mail.mailtoURL().toString(QUrl::FullyEncoded), "mailto:hello@halvery.example");
  MailComposer body;
  body.setMessageBody("Hi!");
  EXPECT_EQ(body.mailtoURL().toString(QUrl::FullyEncoded), "mailto:?body=Hi%21");
}

// Each service carries the link and the text under its own item names, 'u' and 'quote' or 'url'
// and 'text'. The link's own '?' and '&' must survive inside a single value.
TEST(Composers, ShareAddressesOfEachNetwork) {
  ShareSheet facebook(ShareSheet::ServiceType::Facebook);
  facebook.setInitialText("Join me & see #halvery");
  facebook.addURL(QUrl("https://www.facebook.com/halvery?ref=app&x=1"));
  const QUrl f = facebook.shareURL();
  EXPECT_EQ(f.host(), "www.facebook.com");
  EXPECT_EQ(f.path(), "/sharer/sharer.php");
  EXPECT_EQ(item(f, "u"), "https://www.facebook.com/halvery?ref=app&x=1");
  EXPECT_EQ(item(f, "quote"), "Join me & see #halvery");

  ShareSheet twitter(ShareSheet::ServiceType::Twitter);
  twitter.setInitialText("On @halvery: 100% + more");
  twitter.addURL(QUrl("https://twitter.com/halvery"));
  const QUrl t = twitter.shareURL();
  EXPECT_EQ(t.host(), "twitter.com");
  EXPECT_EQ(t.path(), "/intent/tweet");
  EXPECT_EQ(item(t, "text"), "On @halvery: 100% + more");
  EXPECT_EQ(item(t, "url"), "https://twitter.com/halvery");
}

// While the recorder for the "mailto" and "https" schemes lives, present() answers true and
// `opened` collects each address in call order.
TEST(Composers, PresentOpensTheAddressOrSaysNothingDid) {
  MailComposer mail;
  mail.setToRecipients({"hello@halvery.example"});
  ShareSheet sheet(ShareSheet::ServiceType::Twitter);
  {
    halvery_test::UrlRecorder desktop({"mailto", "https"});
    EXPECT_TRUE(mail.present());
    EXPECT_TRUE(sheet.present());
    ASSERT_EQ(desktop.opened.size(), 2u);
    EXPECT_EQ(desktop.opened[0], mail.mailtoURL());
    EXPECT_EQ(desktop.opened[1], sheet.shareURL());
  }
  // No mail client and no browser.
  EXPECT_FALSE(mail.present());
  // Once the recorder's scope has ended, neither scheme is handled, so each hand-off answers
  // false.
  EXPECT_FALSE(sheet.present());
  // An empty address fails as well.
  EXPECT_FALSE(halvery::openURL(QUrl()));
  EXPECT_FALSE(halvery::MessageComposer::canSendText());
}
