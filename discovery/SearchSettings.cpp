/*
 * Builds a fresh SearchSettings from the form's choices, moving the category and school in and
 * copying the rest; the search term is derived here, never passed in.
 */
#include "discovery/SearchSettings.h"

#include "app/HVRecords.h"

std::shared_ptr<const SearchSettings> SearchSettings::initWithCategory(
    std::shared_ptr<HVWorkCategory> category, std::shared_ptr<HVSchool> school, const QStringList& tags,
    std::int32_t locationType, std::int32_t resultsType) {
  auto settings = std::make_shared<SearchSettings>();
  settings->settingsCategory = std::move(category);
  settings->settingsSchool = std::move(school);
  settings->tags = tags;
  settings->locationType = locationType;
  settings->resultsType = resultsType;
  // Keywords "web" and "design" give "web design".
  settings->searchTerm = tags.join(QLatin1Char(' '));
  return settings;
}
