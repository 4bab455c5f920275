#pragma once
// One project ("booking"): its two parties, applicants and own data.

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QJsonObject;
class HVUser;

// An applicant the demander accepted, with whether the consulting agreement was sent to them.
struct HVAcceptedApplicant {
  std::shared_ptr<HVUser> applicant;
  bool ica = false;
};

// A project's own fields as a flat booking dictionary carries them (the reply
// to completing or rating a project): each one present only when the
// dictionary held its key with the expected kind.
struct HVBookingChanges {
  std::optional<bool> icaSent, accepted, rejected, completed, confirmed, paid;
  std::optional<std::int32_t> bookingID, budget, rateDemander, rateProvider;
  std::optional<double> latitude, longitude;
  std::optional<QDateTime> dateCreated, datePaid, dateDemanderReviewed, dateProviderReviewed;
  std::optional<QString> bookingDescription, reviewDemander, reviewProvider, status;

  static HVBookingChanges fromDictionary(const QJsonObject& booking);
};

class HVBooking {
 public:
  std::shared_ptr<HVUser> provider;  // null when nobody is hired

  // The demander: owned, or (for a user's open projects) a non-owning reference to the user
  // that owns this project. Null when there is none or the user is gone.
  std::shared_ptr<HVUser> demander() const;
  void setDemander(std::shared_ptr<HVUser> user);                    // owning
  void setDemanderWithoutOwning(const std::weak_ptr<HVUser>& user);  // back reference

  // Absent when the envelope had no "applicants" list; readers treat absent as empty.
  std::optional<QList<std::shared_ptr<HVUser>>> applicants;
  std::optional<QList<HVAcceptedApplicant>> applicantsAccepted;
  std::optional<QList<std::shared_ptr<HVUser>>> applicantsRejected;
  bool accepted = false;
  bool rejected = false;
  bool completed = false;
  bool confirmed = false;
  bool paid = false;
  bool icaSent = false;
  std::int32_t bookingID = 0;
  std::int32_t budget = 0;  // whole US dollars
  double latitude = 0;
  double longitude = 0;
  std::optional<QDateTime> dueDate;
  std::optional<QDateTime> dateCreated;
  std::optional<QDateTime> datePaid;
  std::optional<QDateTime> dateProviderReviewed;
  std::optional<QDateTime> dateDemanderReviewed;
  std::int32_t rateProvider = 0;
  std::int32_t rateDemander = 0;
  QString bookingDescription;  // null when absent
  QString reviewProvider;
  QString reviewDemander;
  QString status;
  QString title{QStringLiteral("")};

  // From a project envelope {"provider", "demander", "booking", "applicants"}.
  static std::shared_ptr<HVBooking> initWithDictionary(const QJsonObject& envelope);
  // The same, with an already built demander record that the project then shares
  // (the envelope's "demander" is not read).
  static std::shared_ptr<HVBooking> initWithDictionary(const QJsonObject& envelope,
                                                       std::shared_ptr<HVUser> demander);
  // An open project of `demander`: the flat booking data, no provider, no applicants,
  // and a demander the project does not own.
  static std::shared_ptr<HVBooking> initWithOpenBooking(const QJsonObject& booking,
                                                        const std::weak_ptr<HVUser>& demander);

  // Updates the project's own fields from a flat booking dictionary; title, due date,
  // parties and applicants are left alone, as is every key absent or of another kind.
  void setBookingInfo(const QJsonObject& booking);
  // The same with the fields already read: those present replace the project's.
  void applyChanges(const HVBookingChanges& changes);

  // Users are compared by userID.
  bool userHasAppliedToBooking(const HVUser& user) const;
  bool userWasAcceptedByDemander(const HVUser& user) const;
  bool userDidRejectBooking(const HVUser& user) const;
  bool icaWasSentForAcceptedUser(const HVUser& user) const;

 private:
  void readEnvelope(const QJsonObject& envelope, bool readDemander);
  void readBookingData(const QJsonObject& booking);

  std::shared_ptr<HVUser> m_ownedDemander;
  std::weak_ptr<HVUser> m_demanderRef;
};
