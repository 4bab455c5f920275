/*
 * Holds a fixed list of three sign-in profiles for development LinkedIn sign-in, looked up by
 * account name, and access tokens that resolve to one of them. Issuing a token stores only its
 * digest, with the account and an expiry. Resolving a token digests the presented text, finds an
 * unexpired row and maps its account back through the same fixed list. A row whose account is not
 * in the list therefore yields no profile.
 */
#include "LinkedIn.h"

#include "Auth.h"
#include "Db.h"

namespace hvb {

const std::vector<LinkedInProfile>& linkedInProfiles() {
  // Built on the first call and never changed afterwards, so the pointers returned by the lookups
  // stay valid for the whole run. The connections name other entries' linkedinId values and
  // identifiers li-seed-1 to li-seed-5, which the seed gives to its first five generated users.
  static const std::vector<LinkedInProfile> profiles = {
      {"talent",
       "li-demo-talent",
       "talent@demo.halvery.example",
       "Maya Torres",
       "Brand designer for growing companies",
       "Eight years of brand and product design",
       85,
       "I design identities, packaging and web sites for small teams.",
       {"li-demo-client", "li-demo-new", "li-seed-1", "li-seed-2", "li-seed-3", "li-seed-4"}},
      {"client",
       "li-demo-client",
       "client@demo.halvery.example",
       "Daniel Brooks",
       "Founder of a coffee roastery",
       "",
       0,
       "We roast coffee and need help with design and marketing.",
       {"li-demo-talent", "li-seed-2", "li-seed-5"}},
      {"new",
       "li-demo-new",
       "newcomer@demo.halvery.example",
       "Jordan Reyes",
       "Motion designer",
       "Three years of animation for agencies",
       45,
       "I make explainer videos and animated logos.",
       {"li-demo-talent", "li-seed-1"}},
  };
  return profiles;
}

const LinkedInProfile* linkedInProfileForAccount(const std::string& account) {
  // Linear scan over three entries; returns the first matching account, or null for any name not
  // listed.
  for (const auto& p : linkedInProfiles())
    if (p.account == account) return &p;
  return nullptr;
}

const LinkedInProfile* linkedInProfileForToken(Connection& db, const std::string& accessToken) {
  // Empty or over-long input is turned away before any digest or query is made.
  if (accessToken.empty() || accessToken.size() > 200) return nullptr;
  // The presented token is never stored or compared as it is, only its digest. An expired row just
  // fails the expires_at test here and is left in the table.
  auto q = db.query("SELECT account FROM linkedin_tokens WHERE token_hash = ? AND expires_at > ?",
                    tokenDigest(accessToken), nowSeconds());
  if (!q.next()) return nullptr;
  return linkedInProfileForAccount(q.text(0));
}

std::string issueLinkedInToken(Connection& db, const std::string& account) {
  // The plain token leaves only through this return value; the table keeps its digest, so a lost
  // token cannot be read back from it.
  std::string token = "li_" + randomHex(32);
  db.query("INSERT INTO linkedin_tokens(token_hash, account, expires_at) VALUES (?, ?, ?)",
           tokenDigest(token), account, nowSeconds() + kLinkedInTokenLifetime)
      .run();
  return token;
}

}  // namespace hvb
