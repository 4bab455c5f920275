/*
 * Decides whether the client sent a card at all, and attaches a card token to a user. The token
 * must match a fixed shape, and then pass a single-use check against card_tokens. In development
 * the row must already exist and be unused, and it supplies the brand and last four digits.
 * Otherwise the token is recorded as used on first sight, so a replay is refused. Finally the user
 * row gets the card details, and a customer identifier if it had none.
 */
#include "Payments.h"

#include <array>
#include <regex>

#include "Api.h"
#include "Auth.h"
#include "Config.h"
#include "Db.h"

namespace hvb {

bool isNoCardToken(const std::string& token) {
  // Empty text and the literal words "(null)" and "null" all count as no card.
  return token.empty() || token == "(null)" || token == "null";
}

void attachCardToken(Context& ctx, std::int64_t userId, const std::string& token) {
  // Compiled once. For example, "tok_abc" is refused because only three characters follow the
  // prefix and at least eight are needed.
  static const std::regex shape("^tok_[A-Za-z0-9]{8,64}$");
  if (!std::regex_match(token, shape))
    refuse(400, "The card could not be read. Please enter your card again.");
  std::string brand = "Card", last4 = "";
  if (ctx.config.dev) {
    // The stand-in recorded every token it issued; each is good for one use.
    enum class C { Brand, Last4, Used, Count };
    static constexpr std::array<Column<C>, static_cast<std::size_t>(C::Count)> kSelect{{
        {C::Brand, "brand"},
        {C::Last4, "last4"},
        {C::Used, "used"},
    }};
    static_assert(columnsInOrder(kSelect));
    static const std::string sql = "SELECT " + selectList(kSelect) + " FROM card_tokens WHERE id = ?";
    auto q = ctx.db.query(sql, token);
    if (!q.next()) refuse(400, "The card could not be read. Please enter your card again.");
    // The row is read before it is marked used, so a second attachment of the same token stops
    // here.
    if (q.integer(C::Used)) refuse(400, "This card token was already used. Please enter your card again.");
    brand = q.text(C::Brand);
    last4 = q.text(C::Last4);
    ctx.db.query("UPDATE card_tokens SET used = 1 WHERE id = ?", token).run();
  } else {
    // Any earlier row means the token was seen before. The new row is written already used, with
    // the same 'Card' and empty last-four defaults as above.
    auto q = ctx.db.query("SELECT 1 FROM card_tokens WHERE id = ?", token);
    if (q.next()) refuse(400, "This card token was already used. Please enter your card again.");
    ctx.db
        .query("INSERT INTO card_tokens(id, brand, last4, created_at, used) VALUES (?, 'Card', '', ?, 1)",
               token, nowSeconds())
        .run();
  }
  // COALESCE keeps an existing customer identifier. A fresh random one is made on every call but
  // is only stored when the column is NULL. Brand and last four are always overwritten.
  ctx.db
      .query(
          "UPDATE users SET stripe_customer_id = COALESCE(stripe_customer_id, ?), card_brand = ?, card_last4 "
          "= ? "
          "WHERE id = ?",
          "cus_" + randomHex(7), brand, last4, userId)
      .run();
}

}  // namespace hvb
