#pragma once
// The nine arrangements of a project row, by who the signed-in user is in the
// project and how far it has come. The numbers are the row's own.

#include <cstdint>

enum class HVBookingRowType : std::int32_t {
  // Client, the hired talent has not accepted yet: the pending banner and the applicants.
  DemanderAwaitingAcceptance = 0,
  // Client, the talent accepted and works on it: message and complete.
  DemanderAtWork = 1,
  // Client, done and the talent rated: what was paid, and the applicants.
  DemanderPaid = 2,
  // Talent (or the applicant the client picked) asked to take it on: accept and decline.
  ProviderAsked = 3,
  // Talent at work: the in-progress banner and message.
  ProviderAtWork = 4,
  // Talent, done and the client rated: what was earned.
  ProviderEarned = 5,
  // Talent who applied and waits for the client: the untouchable "Applied" bar.
  ApplicantWaiting = 6,
  // Client's open post without talent yet: "View Applicants".
  DemanderPosted = 7,
  // Done, and the signed-in user has yet to rate the other party: the review panel.
  RateOtherParty = 8,
};
