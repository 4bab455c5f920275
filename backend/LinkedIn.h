#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hvb {

class Connection;

// A LinkedIn profile the development stand-in can sign in as.
struct LinkedInProfile {
  std::string account;  // "talent", "client" or "new"
  std::string linkedinId;
  std::string email;
  std::string name;
  std::string description;
  std::string experience;
  int hourlyRate;
  std::string summary;
  std::vector<std::string> connections;  // LinkedIn identifiers this profile is connected to
};

const std::vector<LinkedInProfile>& linkedInProfiles();
const LinkedInProfile* linkedInProfileForAccount(const std::string& account);
// The profile an unexpired access token stands for, or none.
const LinkedInProfile* linkedInProfileForToken(Connection& db, const std::string& accessToken);
// Issues an access token for the account (stored as a digest); lives for 60 days.
std::string issueLinkedInToken(Connection& db, const std::string& account);

constexpr int kLinkedInTokenLifetime = 5184000;

}  // namespace hvb
