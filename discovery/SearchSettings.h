#pragma once
// One talent search: where to look and which kind of users to ask for (sent to
// the backend), and the category, school and keywords that order the returned
// users on our side. Made once and handed around whole, never changed.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class HVSchool;
class HVWorkCategory;

class SearchSettings {
 public:
  enum LocationType : std::int32_t { kLocationNone = 0, kCurrentLocation = 1, kAllLocations = 2 };
  enum ResultsType : std::int32_t { kProviders = 1, kDemanders = 2, kProvidersAndDemanders = 3 };

  QString searchTerm;  // the keywords joined with single blanks
  std::shared_ptr<HVSchool> settingsSchool;
  std::shared_ptr<HVWorkCategory> settingsCategory;
  QStringList tags;
  std::int32_t locationType = 0;  // 1 around the signed-in user; anything else everywhere
  std::int32_t resultsType = 0;   // 1 providers, 2 demanders, else both

  static std::shared_ptr<const SearchSettings> initWithCategory(std::shared_ptr<HVWorkCategory> category,
                                                                std::shared_ptr<HVSchool> school,
                                                                const QStringList& tags,
                                                                std::int32_t locationType,
                                                                std::int32_t resultsType);
};
