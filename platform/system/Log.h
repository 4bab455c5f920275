#pragma once
// The app's log: one Qt logging category per area, so that a person can turn
// areas on and off with QT_LOGGING_RULES, e.g.
//   QT_LOGGING_RULES="halvery.*.debug=true"                  everything
//   QT_LOGGING_RULES="halvery.*=false;halvery.session=true"  the session only
// Warnings and information show by default, debug lines only when turned on.
// Never log request addresses with their parameters, bodies, passwords, tokens
// or keys: the log may be shown to anyone.

#include <QLoggingCategory>

namespace halvery {

// halvery.app: screens, storyboard, alerts, directions
Q_DECLARE_LOGGING_CATEGORY(lcApp)
// halvery.session: sign-in, favourites, conversations, uploads, account
Q_DECLARE_LOGGING_CATEGORY(lcSession)
// halvery.location: the user's place, positions, geocoding, map data
Q_DECLARE_LOGGING_CATEGORY(lcLocation)
// halvery.network: backend requests (method, path and outcome only)
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)
// halvery.search: search, profiles, favourites, pitches
Q_DECLARE_LOGGING_CATEGORY(lcSearch)
// halvery.accounts: sign-in and sign-up screens, LinkedIn
Q_DECLARE_LOGGING_CATEGORY(lcAccounts)
// halvery.projects: projects, hiring, messages
Q_DECLARE_LOGGING_CATEGORY(lcProjects)
// halvery.platform: fonts, keychain, media, web view
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

}  // namespace halvery
