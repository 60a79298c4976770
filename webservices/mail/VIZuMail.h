// E-mail component: composes a MIME message (plain and HTML text, inline
// pictures, attachments from files or memory) and sends it over SMTP with
// libcurl, plain, STARTTLS or implicit TLS, the server's certificate always
// verified. The component decides the message's structure, headers and
// charsets, the order of the SMTP steps, the retries and the error texts.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/base/VIZuBase.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/security/VIZuDFeSSL.h"

namespace vizu {

enum TMailStatus : std::uint8_t {
  pmsStartProcess,
  pmsConfigHeaders,
  pmsAddingMimeParts,
  pmsLoginSMTP,
  pmsStartSends,
  pmsSendTo,
  pmsSendCC,
  pmsSendBCC,
  pmsSendReplyTo,  // never reported
  pmsSendData,
  pmsLogoutSMTP,
  pmsDone,
  pmsError
};

enum TMessPriority : std::uint8_t { MP_unknown, MP_low, MP_normal, MP_high };

enum TMailAttachmentDisposition : std::uint8_t { adAttachment, adInline };

// Charsets of the message's texts. The program's own texts are UTF-8; they
// are converted to the declared charset when the message is built.
enum class TMimeChar : std::uint8_t { UTF_8, CP1252, ISO_8859_1 };

// A failure of the e-mail component (plain message).
class EVIZuMailException : public EVIZuException {
 public:
  using EVIZuException::EVIZuException;
};

// Raised instead of a failure that the OnMailException handler chose to
// swallow: it ends the operation without a message.
class EVIZuAbortSilencioso : public EVIZuException {
 public:
  EVIZuAbortSilencioso() : EVIZuException("") {}
};

class TMailAttachment {
 public:
  std::string FileName;
  std::string Description;
  std::string Stream;  // the content's bytes
  TMailAttachmentDisposition Disposition = adInline;

  // Empties name, description and content; the disposition stays.
  void Clear();
  void Assign(const TMailAttachment& Source);
};

class TMailAttachments : public TVIZuObjectList<TMailAttachment> {
 public:
  TMailAttachments() : TVIZuObjectList<TMailAttachment>(true) {}
  TMailAttachment* New();
};

// The header fields of the message that are kept between builds until Clear.
struct TMimeCabecalho {
  ListaDeTextos ToList;
  ListaDeTextos CCList;
  std::string Organization;
  // Whole lines "Name: value".
  ListaDeTextos CustomHeaders;
  // 0: the time of the build.
  TDateTime Date = 0;
  std::string XMailer;
  void Clear();
};

// What the SMTP client knows of its last session.
struct TVIZuSMTPInfo {
  // The server's last reply (all its lines, CR LF between them).
  std::string ResultString;
  // The extensions of the last EHLO reply ("SIZE 1000", "DSN", ...).
  ListaDeTextos ESMTPcap;
  // libcurl's code of the last failed try and its description.
  int SockLastError = 0;
  std::string SockLastErrorDesc;
};

class TVIZuMail : public TVIZuComponent {
 public:
  using TNotifyEvent = std::function<void(TVIZuMail& Sender)>;
  using TVIZuOnMailProcess = std::function<void(TVIZuMail& Sender, TMailStatus Status)>;
  using TVIZuOnMailException = std::function<void(TVIZuMail& Sender, const std::exception& E, bool& ThrowIt)>;

  explicit TVIZuMail(TVIZuComponent* AOwner = nullptr);
  ~TVIZuMail() override;

  // Server and login. An empty user name means no authentication; a
  // password is only ever sent over TLS (SetSSL or SetTLS).
  std::string Host = "127.0.0.1";
  std::string Port = "25";
  std::string Username;
  std::string Password;
  bool SetSSL = false;  // TLS from the start of the connection
  TSSLType SSLType = LT_all;
  bool SetTLS = false;  // STARTTLS; required when a user name is set
  // Certificate authorities that verify the server: a bundle file and/or a
  // hashed folder; both empty: the system's store.
  std::string CAFile;
  std::string CAPath;

  TMessPriority Priority = MP_normal;
  bool ReadingConfirmation = false;
  bool DeliveryConfirmation = false;
  bool IsHTML = false;
  bool UseThread = false;
  // Milliseconds; 0 or less keeps libcurl's own time-outs.
  std::int32_t TimeOut = 0;
  std::string From;
  std::string FromName;
  std::string Subject;
  TMimeChar DefaultCharset = TMimeChar::UTF_8;
  TMimeChar IDECharset = TMimeChar::CP1252;
  int Tag = 0;

  TNotifyEvent OnBeforeMailProcess;
  TNotifyEvent OnAfterMailProcess;
  TVIZuOnMailProcess OnMailProcess;
  TVIZuOnMailException OnMailException;

  // Tries of the SMTP session; at least 1.
  std::uint8_t Attempts() const { return fAttempts; }
  void SetAttempts(std::uint8_t valor) { fAttempts = valor < 1 ? 1 : valor; }

  const TVIZuSMTPInfo& SMTP() const { return fSMTP; }
  TMimeCabecalho& MIMEMess() { return fCabecalho; }
  const TMimeCabecalho& MIMEMess() const { return fCabecalho; }
  TMailAttachments& Attachments() { return fAttachments; }
  const TMailAttachments& Attachments() const { return fAttachments; }
  ListaDeTextos BCC;
  ListaDeTextos ReplyTo;
  ListaDeTextos Body;     // the HTML text (sent only with IsHTML)
  ListaDeTextos AltBody;  // the plain text
  const std::string& GetLastSmtpError() const { return fLastSmtpError; }
  // The last message built (the whole RFC 5322 text, CR LF line ends).
  const std::string& MensagemMIME() const { return fArqMIMe; }

  // Empties attachments, header lists, ReplyTo, BCC, Subject, Body and
  // AltBody; sender, server settings and the last built message stay.
  void Clear();
  void AddAddress(std::string_view aEmail, std::string_view aName = "");
  void AddReplyTo(std::string_view aEmail, std::string_view aName = "");
  void AddCC(std::string_view aEmail, std::string_view aName = "");
  void AddBCC(std::string_view aEmail);
  void AddAttachment(const std::string& aFileName, std::string_view aDescription,
                     TMailAttachmentDisposition aDisposition);
  void AddAttachment(const std::string& aFileName);
  void AddAttachment(std::istream* aStream, std::string_view aDescription,
                     TMailAttachmentDisposition aDisposition);
  void AddAttachment(std::istream* aStream);
  void ClearAttachments() { fAttachments.Clear(); }

  void BuildMimeMess();
  void Send();
  void Send(bool UseThreadNow);
  // Builds the message and writes it to the file (when named); then Clear.
  void SaveToFile(const std::string& AFileName);
  // Copies the last built message into the stream; false when that failed.
  bool SaveToStream(std::ostream& AStream) const;
  void MailProcess(TMailStatus aStatus);
  // Copies settings, events, texts, lists and attachments (not
  // DeliveryConfirmation, SSLType and TimeOut).
  void Assign(const TVIZuComponent* Source);

 private:
  void SendMail();
  [[noreturn]] void SmtpError(const std::string& Msg);
  [[noreturn]] void DoException(std::exception_ptr E);

  std::uint8_t fAttempts = 3;
  TVIZuSMTPInfo fSMTP;
  TMimeCabecalho fCabecalho;
  TMailAttachments fAttachments;
  std::string fLastSmtpError;
  std::string fArqMIMe;

  friend class TVIZuMailThread;
};

// Sends a copy of the mail in a background thread; the caller's object
// keeps its content and may be reused at once. Background sends run one at a
// time across the program; their events reach the program through the
// synchroniser below. A failing background send ends silently after
// OnMailException (called with ThrowIt false).
void SendMailInThread(const TVIZuMail* mail);

// Runs the events of background sends; the application may hand them to
// its main thread. Default: run them directly, one at a time.
using TSincronizadorEmail = std::function<void(const std::function<void()>& chamada)>;
void DefinirSincronizadorEmail(TSincronizadorEmail sincronizador);
// Waits until every background send has ended (before the program ends).
void AguardarEnviosEmSegundoPlano();

}  // namespace vizu
