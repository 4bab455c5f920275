#include "platform/system/Log.h"

namespace halvery {

// Debug lines are off until QT_LOGGING_RULES turns them on.
Q_LOGGING_CATEGORY(lcApp, "halvery.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSession, "halvery.session", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLocation, "halvery.location", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNetwork, "halvery.network", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSearch, "halvery.search", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAccounts, "halvery.accounts", QtInfoMsg)
Q_LOGGING_CATEGORY(lcProjects, "halvery.projects", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlatform, "halvery.platform", QtInfoMsg)

}  // namespace halvery
