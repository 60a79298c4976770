// E-mail component: our own MIME writer and the SMTP session over libcurl.
// libcurl runs the whole session in one call; its protocol trace tells which
// step failed, so that each failure gets the step's own message.
#include "webservices/mail/VIZuMail.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "foundation/tables/VIZuCurl.h"
#include "foundation/tables/VIZuSocket.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilXMLHTML.h"

namespace vizu {

namespace {

// Every line of the built message, header and body alike, ends with CR LF.
constexpr const char* kCRLF = "\r\n";
// Always the X-Mailer value: BuildMimeMess overwrites whatever the header held before writing it.
constexpr const char* kMailer = "Synapse - VIZuMail";

// ---- Charsets and header encoding -------------------------------------------------------

const char* NomeCharset(TMimeChar c) {
  // Names for the charset parameter and for encoded words; UTF_8 and any value not listed fall to
  // "utf-8".
  switch (c) {
    case TMimeChar::CP1252: return "windows-1252";
    case TMimeChar::ISO_8859_1: return "iso-8859-1";
    case TMimeChar::UTF_8: break;
  }
  return "utf-8";
}

// The program's text (UTF-8) as bytes of the charset; what the charset
// cannot hold becomes "?".
std::string ParaCharset(std::string_view texto, TMimeChar c) {
  // UTF-8 passes unchanged and CP1252 goes through the library conversion; ISO-8859-1 maps each
  // code point below 256 to one byte, so "é" (U+00E9) becomes byte 0xE9 and "€" (U+20AC) becomes
  // "?".
  if (c == TMimeChar::UTF_8) return std::string(texto);
  if (c == TMimeChar::CP1252) return TextoParaAnsi(texto);
  std::string r;
  for (char32_t cp : Utf8ParaCodigos(texto)) r += cp < 256 ? static_cast<char>(cp) : '?';
  return r;
}

bool SoASCIIImprimivel(std::string_view s) {
  // An empty text counts as printable ASCII, since all_of holds on an empty range.
  return std::all_of(s.begin(), s.end(), [](char ch) {
    auto u = static_cast<unsigned char>(ch);
    return u >= 32 && u < 127;
  });
}

// A header text as it may appear in a header: unchanged when it is plain
// printable ASCII, else as encoded words (RFC 2047, "B" encoding) of at most
// 75 characters each, folded onto continuation lines, never splitting a
// character.
std::string CodificarTextoCabecalho(std::string_view texto, TMimeChar charset) {
  // Plain text is returned as it is, with no folding of its own.
  if (SoASCIIImprimivel(texto)) return std::string(texto);
  const std::string prefixo = std::string("=?") + NomeCharset(charset) + "?B?";
  std::vector<std::string> pedacos;
  std::string atual;
  // 45 bytes give 60 Base64 characters: with the delimiters under 75.
  for (char32_t cp : Utf8ParaCodigos(texto)) {
    // Each code point is converted alone, so a chunk always ends between characters; a character
    // whose bytes would pass 45 starts the next chunk. With utf-8 a word is "=?utf-8?B?" (10) + 60
    // + "?=" (2) = 72 characters.
    std::string b = ParaCharset(CodigoParaUtf8(cp), charset);
    if (atual.size() + b.size() > 45) {
      pedacos.push_back(std::move(atual));
      atual.clear();
    }
    atual += b;
  }
  if (!atual.empty()) pedacos.push_back(std::move(atual));
  std::string r;
  for (std::size_t i = 0; i < pedacos.size(); ++i) {
    // Continuation lines start with a space, the folding whitespace that joins encoded words into
    // one header value.
    if (i > 0) r += "\r\n ";
    r += prefixo + EncodeBase64(pedacos[i]) + "?=";
  }
  return r;
}

// The address of an entry: the text between "<" and ">" (the whole entry
// when it has no "<"), trimmed.
std::string EnderecoDaEntrada(std::string_view entrada) {
  // With "<" but no ">", everything after "<" is taken and trimmed.
  auto a = entrada.find('<');
  if (a == std::string_view::npos) return Aparar(entrada);
  auto f = entrada.find('>', a + 1);
  return Aparar(entrada.substr(a + 1, f == std::string_view::npos ? std::string_view::npos : f - a - 1));
}

// An address entry ("Name" <address>, or a bare address) as a mailbox of
// an address header, the display name quoted or encoded as needed.
std::string MailboxDaEntrada(std::string_view entrada, TMimeChar charset) {
  auto a = entrada.find('<');
  if (a == std::string_view::npos) return Aparar(entrada);
  std::string nome = Aparar(entrada.substr(0, a));
  // Surrounding quotes are dropped so the name is quoted once below, with its own quotes and
  // backslashes escaped.
  if (nome.size() >= 2 && nome.front() == '"' && nome.back() == '"') nome = nome.substr(1, nome.size() - 2);
  std::string endereco = "<" + EnderecoDaEntrada(entrada) + ">";
  if (nome.empty()) return endereco;
  // A non-ASCII name is written as bare encoded words, never inside quotes.
  if (!SoASCIIImprimivel(nome)) return CodificarTextoCabecalho(nome, charset) + " " + endereco;
  std::string q = "\"";
  for (char ch : nome) {
    if (ch == '"' || ch == '\\') q += '\\';
    q += ch;
  }
  return q + "\" " + endereco;
}

// "Name: mailbox, mailbox, ..." folded so that no line grows past 76
// characters where a break is possible.
std::string CabecalhoDeEnderecos(std::string_view nome, const ListaDeTextos& entradas, TMimeChar charset) {
  // The header name counts toward the first line's length, since inicioLinha starts at 0.
  std::string r = std::string(nome) + ": ";
  std::size_t inicioLinha = 0;
  bool primeiro = true;
  for (const auto& e : entradas) {
    // Blank entries are skipped without leaving a stray comma.
    if (Aparar(e).empty()) continue;
    std::string m = MailboxDaEntrada(e, charset);
    if (!primeiro) {
      r += ",";
      // Breaks before the mailbox when the line so far, the space and the mailbox would pass 76:
      // with 60 characters on the line and a 20-character mailbox, 60 + 1 + 20 = 81 moves it to a
      // new line that starts with the space.
      if (r.size() - inicioLinha + 1 + m.size() > 76) {
        r += "\r\n";
        inicioLinha = r.size();
      }
      r += " ";
    }
    r += m;
    primeiro = false;
    // A mailbox that was itself folded moves the line start past its last CR LF, so the next
    // length check measures the line actually being written.
    auto ultima = r.rfind("\r\n");
    if (ultima != std::string::npos && ultima + 2 > inicioLinha) inicioLinha = ultima + 2;
  }
  return r;
}

// Base64 in lines of 76 characters, each followed by CR LF.
std::string Base64EmLinhas(std::string_view bytes) {
  std::string b = EncodeBase64(bytes);
  std::string r;
  // Each 76-character line adds two bytes, hence one extra byte per 38 of Base64.
  r.reserve(b.size() + b.size() / 38 + 2);
  for (std::size_t i = 0; i < b.size(); i += 76) {
    // An append whose count runs past the end copies only what is left, so the last line may be
    // shorter.
    r.append(b, i, 76);
    r += kCRLF;
  }
  return r;
}

std::string TipoPelaExtensao(std::string_view arquivo) {
  std::string ext;
  DividirNomeArquivo(arquivo, nullptr, nullptr, &ext);
  // Extensions compare in lower case, so "REPORT.PDF" gets application/pdf; an unknown or missing
  // extension gives application/octet-stream.
  ext = MinusculasASCII(ext);
  static const std::pair<const char*, const char*> kTabela[] = {
      {".xml", "application/xml"},  {".pdf", "application/pdf"},  {".txt", "text/plain"},
      {".htm", "text/html"},        {".html", "text/html"},       {".csv", "text/csv"},
      {".png", "image/png"},        {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},        {".bmp", "image/bmp"},        {".svg", "image/svg+xml"},
      {".zip", "application/zip"},  {".gz", "application/gzip"},  {".json", "application/json"},
      {".ini", "text/plain"},       {".doc", "application/msword"},
  };
  for (const auto& [e, t] : kTabela)
    if (ext == e) return t;
  return "application/octet-stream";
}

std::string NomeSemPasta(std::string_view arquivo) {
  // Both slash kinds count as folder separators.
  auto p = arquivo.find_last_of("/\\");
  return std::string(p == std::string_view::npos ? arquivo : arquivo.substr(p + 1));
}

// A parameter "name=value": quoted when ASCII, else in the extended form
// (RFC 2231) with the charset.
std::string ParametroMime(std::string_view nome, std::string_view valor) {
  if (SoASCIIImprimivel(valor)) {
    std::string q;
    for (char ch : valor) {
      if (ch == '"' || ch == '\\') q += '\\';
      q += ch;
    }
    return std::string(nome) + "=\"" + q + "\"";
  }
  return std::string(nome) + "*=utf-8''" + CodificarPercentual(valor, "!#$&+-.^_`|~");
}

std::string NovaFronteira() {
  // A per-process random seed plus a shared atomic counter make each boundary distinct within the
  // process, across threads too.
  static std::atomic<unsigned> contador{0};
  static const unsigned semente = std::random_device{}();
  char b[64];
  // "=_" never occurs in Base64, so no part's content can hold a boundary.
  std::snprintf(b, sizeof b, "----=_VIZuMail_%08X_%08X", semente, contador.fetch_add(1));
  return b;
}

std::string DataRFC5322(TDateTime dt) {
  static const char* kDias[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMeses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int a, m, d, h, n, s, z;
  // Year, month, day, hour, minute, second and millisecond come out in that order; the
  // milliseconds are not written.
  DecodeDateTime(dt, a, m, d, h, n, s, z);
  // The local offset in minutes: -180 gives sign "-" and 180 / 60 = 3, 180 % 60 = 0, written as
  // -0300.
  int fuso = MinutosDoFusoLocal(dt);
  char sinal = fuso < 0 ? '-' : '+';
  fuso = fuso < 0 ? -fuso : fuso;
  char b[64];
  // The day table starts on Sunday and is indexed by DayOfWeek less one.
  std::snprintf(b, sizeof b, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d", kDias[DayOfWeek(dt) - 1], d,
                kMeses[m - 1], a, h, n, s, sinal, fuso / 60, fuso % 60);
  return b;
}

// One MIME part: its header lines and either a body or sub-parts.
struct ParteMime {
  std::string tipo;  // "multipart/mixed", "text/plain; charset=..." ...
  ListaDeTextos cabecalhos;
  std::string corpo;  // already encoded (Base64 lines)
  std::vector<ParteMime> filhos;

  // A leaf writes its Content-Type, headers, a blank line and the encoded body; a part with
  // children writes a fresh boundary parameter, each child after a delimiter, and the closing
  // delimiter.
  void Escrever(std::string& saida) const {
    if (filhos.empty()) {
      saida += "Content-Type: " + tipo + kCRLF;
      for (const auto& c : cabecalhos) saida += c + kCRLF;
      saida += kCRLF;
      saida += corpo;
      return;
    }
    const std::string fronteira = NovaFronteira();
    // The boundary parameter goes on a folded continuation line that begins with a tab.
    saida += "Content-Type: " + tipo + ";\r\n\tboundary=\"" + fronteira + "\"" + kCRLF;
    for (const auto& c : cabecalhos) saida += c + kCRLF;
    saida += kCRLF;
    saida += "This is a multi-part message in MIME format.\r\n";
    for (const auto& f : filhos) {
      // Each delimiter begins on a new line after the CR LF that closes the previous content.
      saida += "\r\n--" + fronteira + kCRLF;
      f.Escrever(saida);
    }
    saida += "\r\n--" + fronteira + "--\r\n";
  }
};

// Lines are joined with CR LF, one after the last line as well, converted to the charset and
// Base64-encoded, so any byte survives transport.
ParteMime ParteDeTexto(const ListaDeTextos& linhas, const char* subtipo, const char* descricao, TMimeChar charset) {
  ParteMime p;
  p.tipo = std::string("text/") + subtipo + "; charset=" + NomeCharset(charset);
  p.cabecalhos = {std::string("Content-Description: ") + descricao, "Content-Disposition: inline",
                  "Content-Transfer-Encoding: base64"};
  std::string texto;
  for (const auto& l : linhas) texto += l + kCRLF;
  p.corpo = Base64EmLinhas(ParaCharset(texto, charset));
  return p;
}

// One process-wide lock; each background send holds it for its whole run, so those sends go one at
// a time.
std::mutex& TravaEnviosEmSegundoPlano() {
  static std::mutex m;
  return m;
}

}  // namespace

// ---- Attachments and header -------------------------------------------------------------

void TMailAttachment::Clear() {
  // Disposition is left as it was.
  FileName.clear();
  Description.clear();
  Stream.clear();
}

void TMailAttachment::Assign(const TMailAttachment& Source) {
  FileName = Source.FileName;
  Description = Source.Description;
  Stream = Source.Stream;
  Disposition = Source.Disposition;
}

// The list takes ownership; the returned raw pointer stays valid while the attachment is in the
// list.
TMailAttachment* TMailAttachments::New() {
  auto* a = new TMailAttachment();
  Add(std::unique_ptr<TMailAttachment>(a));
  return a;
}

// Date at 0 makes BuildMimeMess use the time of building.
void TMimeCabecalho::Clear() {
  ToList.clear();
  CCList.clear();
  Organization.clear();
  CustomHeaders.clear();
  Date = 0;
  XMailer.clear();
}

// ---- Component --------------------------------------------------------------------------

TVIZuMail::TVIZuMail(TVIZuComponent* AOwner) : TVIZuComponent(AOwner) {}

TVIZuMail::~TVIZuMail() { ClearAttachments(); }

// Clears the message content; server, login and sender settings stay, and so does the last built
// text in fArqMIMe.
void TVIZuMail::Clear() {
  ClearAttachments();
  fCabecalho.Clear();
  ReplyTo.clear();
  BCC.clear();
  Subject.clear();
  Body.clear();
  AltBody.clear();
}

namespace {

void AdicionarEntradas(ListaDeTextos& lista, std::string_view aEmail, std::string_view aName) {
  // With a name, the address goes as one quoted entry exactly as given; without one, a separator
  // other than space found in the text splits it into several entries, with double quotes
  // grouping.
  if (!Aparar(aName).empty()) {
    lista.push_back("\"" + std::string(aName) + "\" <" + std::string(aEmail) + ">");
    return;
  }
  std::string email = Aparar(aEmail);
  std::string sep = DetectarSeparador(email);
  if (sep != " " && !sep.empty()) {
    AdicionarTextoDelimitado(email, static_cast<unsigned char>(sep[0]), lista, U'"');
  } else {
    lista.push_back(email);
  }
}

}  // namespace

void TVIZuMail::AddAddress(std::string_view aEmail, std::string_view aName) {
  AdicionarEntradas(fCabecalho.ToList, aEmail, aName);
}
void TVIZuMail::AddReplyTo(std::string_view aEmail, std::string_view aName) {
  AdicionarEntradas(ReplyTo, aEmail, aName);
}
void TVIZuMail::AddCC(std::string_view aEmail, std::string_view aName) {
  AdicionarEntradas(fCabecalho.CCList, aEmail, aName);
}
// BCC entries never carry a name.
void TVIZuMail::AddBCC(std::string_view aEmail) { AdicionarEntradas(BCC, aEmail, ""); }

void TVIZuMail::AddAttachment(const std::string& aFileName, std::string_view aDescription,
                              TMailAttachmentDisposition aDisposition) {
  std::error_code ec;
  // A path that is missing or is not a regular file goes through DoException, which always throws,
  // so nothing is added.
  if (!std::filesystem::is_regular_file(aFileName, ec)) {
    DoException(std::make_exception_ptr(EVIZuMailException("Add Attachment: File not Exists.")));
  }
  std::ifstream f(aFileName, std::ios::binary);
  std::string conteudo((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // A read failure is reported with the same message.
  if (f.bad()) DoException(std::make_exception_ptr(EVIZuMailException("Add Attachment: File not Exists.")));
  TMailAttachment* a = fAttachments.New();
  a->FileName = aFileName;
  // A blank description falls back to the file name without its folder.
  a->Description = Aparar(aDescription).empty() ? NomeSemPasta(aFileName) : std::string(aDescription);
  a->Disposition = aDisposition;
  a->Stream = std::move(conteudo);
}

void TVIZuMail::AddAttachment(const std::string& aFileName) { AddAttachment(aFileName, "", adInline); }

void TVIZuMail::AddAttachment(std::istream* aStream, std::string_view aDescription,
                              TMailAttachmentDisposition aDisposition) {
  if (aStream == nullptr)
    DoException(std::make_exception_ptr(EVIZuMailException("Add Attachment: Access Violation.")));
  std::string descricao(aDescription);
  // A blank description becomes "file_" plus the time as hhnnsszzz, and this also serves as the
  // file name.
  if (Aparar(descricao).empty()) descricao = "file_" + DataHoraFormatada(Now(), "hhnnsszzz");
  // clear() drops eof or fail flags left by an earlier read, so the seek to the start works and
  // the whole stream is taken.
  aStream->clear();
  aStream->seekg(0, std::ios::beg);
  std::string conteudo((std::istreambuf_iterator<char>(*aStream)), std::istreambuf_iterator<char>());
  TMailAttachment* a = fAttachments.New();
  a->FileName = descricao;
  a->Description = descricao;
  a->Disposition = aDisposition;
  a->Stream = std::move(conteudo);
}

void TVIZuMail::AddAttachment(std::istream* aStream) { AddAttachment(aStream, "", adInline); }

void TVIZuMail::MailProcess(TMailStatus aStatus) {
  if (OnMailProcess) OnMailProcess(*this, aStatus);
}

void TVIZuMail::BuildMimeMess() {
  if (OnBeforeMailProcess) OnBeforeMailProcess(*this);
  MailProcess(pmsStartProcess);
  MailProcess(pmsConfigHeaders);

  const TMimeChar cs = DefaultCharset;
  std::string from;
  // A FromName is quoted or encoded like any mailbox; without one, From goes into the header
  // exactly as given.
  if (!Aparar(FromName).empty()) {
    from = MailboxDaEntrada("\"" + FromName + "\" <" + From + ">", cs);
  } else {
    from = From;
  }
  // Both receipt headers are inserted at the front; with both on, Return-Receipt-To ends up first
  // and Disposition-Notification-To second.
  if (ReadingConfirmation)
    fCabecalho.CustomHeaders.insert(fCabecalho.CustomHeaders.begin(), "Disposition-Notification-To: " + from);
  if (DeliveryConfirmation)
    fCabecalho.CustomHeaders.insert(fCabecalho.CustomHeaders.begin(), "Return-Receipt-To: " + from);
  fCabecalho.XMailer = kMailer;
  MailProcess(pmsAddingMimeParts);

  std::string msg;
  msg += "From: " + from + kCRLF;
  // Address headers are written only for non-empty lists; BCC never appears in the header and
  // reaches the server only as a recipient.
  if (!ReplyTo.empty()) msg += CabecalhoDeEnderecos("Reply-To", ReplyTo, cs) + kCRLF;
  if (!fCabecalho.ToList.empty()) msg += CabecalhoDeEnderecos("To", fCabecalho.ToList, cs) + kCRLF;
  if (!fCabecalho.CCList.empty()) msg += CabecalhoDeEnderecos("Cc", fCabecalho.CCList, cs) + kCRLF;
  msg += "Subject: " + CodificarTextoCabecalho(Subject, cs) + kCRLF;
  // A Date of 0 or less means the moment of building.
  msg += "Date: " + DataRFC5322(fCabecalho.Date > 0 ? fCabecalho.Date : Now()) + kCRLF;
  msg += "X-Mailer: " + fCabecalho.XMailer + kCRLF;
  switch (Priority) {
    case MP_low: msg += "X-Priority: 5 (Lowest)\r\nImportance: Low\r\n"; break;
    case MP_normal: msg += "X-Priority: 3 (Normal)\r\n"; break;
    case MP_high: msg += "X-Priority: 1 (Highest)\r\nImportance: High\r\n"; break;
    case MP_unknown: break;
  }
  if (!fCabecalho.Organization.empty())
    msg += "Organization: " + CodificarTextoCabecalho(fCabecalho.Organization, cs) + kCRLF;
  for (const auto& linha : fCabecalho.CustomHeaders) {
    // Header lines never carry a line break of their own.
    std::string l = TrocarQuebrasDeLinha(linha, " ");
    auto dp = l.find(':');
    // A non-ASCII line keeps its name up to the first colon and has the trimmed value encoded; a
    // line without a colon goes out unencoded.
    if (dp != std::string::npos && !SoASCIIImprimivel(l))
      l = l.substr(0, dp + 1) + " " + CodificarTextoCabecalho(Aparar(l.substr(dp + 1)), cs);
    msg += l + kCRLF;
  }
  msg += "MIME-Version: 1.0\r\n";

  // With IsHTML, Body and AltBody all set: multipart/alternative holding the plain text and a
  // multipart/related with the HTML and attachments. Otherwise a multipart/mixed holds whichever
  // texts exist plus the attachments.
  const bool alternativa = IsHTML && !Body.empty() && !AltBody.empty();
  ParteMime raiz;
  raiz.tipo = alternativa ? "multipart/alternative" : "multipart/mixed";
  // The plain part comes first, so readers that pick the last alternative they can show prefer the
  // HTML.
  if (!AltBody.empty()) raiz.filhos.push_back(ParteDeTexto(AltBody, "plain", "Message text", cs));
  ParteMime* pai = &raiz;
  if (alternativa) {
    // raiz.filhos must not grow after this, or the pointer pai would dangle; only pai's own
    // children are added below.
    raiz.filhos.push_back(ParteMime{"multipart/related", {}, {}, {}});
    pai = &raiz.filhos.back();
  }
  // Without IsHTML the Body lines are not written; only AltBody becomes a text part.
  if (IsHTML && !Body.empty()) pai->filhos.push_back(ParteDeTexto(Body, "html", "HTML text", cs));
  std::string corpoMinusculo;
  // A lower-cased copy of the HTML, used only to spot references to attachments.
  if (IsHTML)
    for (const auto& l : Body) corpoMinusculo += MinusculasASCII(l) + "\n";
  for (const TMailAttachment* a : fAttachments) {
    ParteMime p;
    const std::string nome = NomeSemPasta(a->FileName);
    // The name parameter goes on a tab-folded continuation line.
    p.tipo = TipoPelaExtensao(nome) + ";\r\n\t" + ParametroMime("name", nome);
    if (!a->Description.empty())
      p.cabecalhos.push_back("Content-Description: " + CodificarTextoCabecalho(a->Description, cs));
    p.cabecalhos.push_back(std::string("Content-Disposition: ") +
                           (a->Disposition == adInline ? "inline" : "attachment") + ";\r\n\t" +
                           ParametroMime("filename", nome));
    // An attachment whose description the HTML names after a colon, e.g. "cid:logo.png" for
    // description "logo.png", gets that description as its Content-ID so the HTML can show it; the
    // match ignores case.
    if (IsHTML && !a->Description.empty() &&
        corpoMinusculo.find(":" + MinusculasASCII(a->Description)) != std::string::npos)
      p.cabecalhos.push_back("Content-ID: <" + a->Description + ">");
    p.cabecalhos.push_back("Content-Transfer-Encoding: base64");
    p.corpo = Base64EmLinhas(a->Stream);
    pai->filhos.push_back(std::move(p));
  }
  raiz.Escrever(msg);
  // The message is kept in fArqMIMe, which SaveToStream writes and SendMail uploads.
  fArqMIMe = std::move(msg);
}

void TVIZuMail::SaveToFile(const std::string& AFileName) {
  BuildMimeMess();
  // An empty file name only builds; Clear then drops the content, while the built text stays for
  // SaveToStream.
  if (!AFileName.empty()) GravarArquivoTexto(AFileName, fArqMIMe);
  Clear();
}

// Writes the last built text as it is and builds nothing, so the text is whatever the last save or
// send built, or empty before any.
bool TVIZuMail::SaveToStream(std::ostream& AStream) const {
  try {
    AStream.write(fArqMIMe.data(), static_cast<std::streamsize>(fArqMIMe.size()));
    return static_cast<bool>(AStream);
  } catch (...) {
    return false;
  }
}

void TVIZuMail::Send() { Send(UseThread); }

void TVIZuMail::Send(bool UseThreadNow) {
  // A background send works on a clone, so this object keeps its content afterwards; a direct send
  // clears it.
  if (UseThreadNow) {
    SendMailInThread(this);
  } else {
    SendMail();
  }
}

void TVIZuMail::DoException(std::exception_ptr E) {
  // With a handler, it sees the exception and may set throwIt to false, which swaps it for
  // EVIZuAbortSilencioso; otherwise the original is rethrown, so the call never returns. An
  // exception not derived from std::exception leaves from the first rethrow without reaching the
  // handler.
  if (OnMailException) {
    bool throwIt = true;
    try {
      std::rethrow_exception(E);
    } catch (const std::exception& e) {
      OnMailException(*this, e, throwIt);
    }
    if (!throwIt) throw EVIZuAbortSilencioso();
  }
  std::rethrow_exception(E);
}

void TVIZuMail::SmtpError(const std::string& Msg) {
  // The message is kept for the caller, then the guard clears the mail as the exception leaves.
  fLastSmtpError = Msg;
  struct Limpar {
    TVIZuMail& m;
    ~Limpar() { m.Clear(); }
  } limpar{*this};
  MailProcess(pmsError);
  DoException(std::make_exception_ptr(EVIZuMailException(Msg)));
}

void TVIZuMail::Assign(const TVIZuComponent* Source) {
  // Only a TVIZuMail source is accepted; assigning from itself does nothing.
  const auto* s = dynamic_cast<const TVIZuMail*>(Source);
  if (s == nullptr) throw EVIZuMailException("Source must be TVIZuMail");
  if (s == this) return;
  Host = s->Host;
  Port = s->Port;
  Username = s->Username;
  Password = s->Password;
  SetSSL = s->SetSSL;
  SetTLS = s->SetTLS;
  CAFile = s->CAFile;
  CAPath = s->CAPath;
  Priority = s->Priority;
  ReadingConfirmation = s->ReadingConfirmation;
  IsHTML = s->IsHTML;
  UseThread = s->UseThread;
  fAttempts = s->fAttempts;
  From = s->From;
  FromName = s->FromName;
  Subject = s->Subject;
  DefaultCharset = s->DefaultCharset;
  IDECharset = s->IDECharset;
  OnBeforeMailProcess = s->OnBeforeMailProcess;
  OnAfterMailProcess = s->OnAfterMailProcess;
  OnMailProcess = s->OnMailProcess;
  OnMailException = s->OnMailException;
  Tag = s->Tag;
  // Attachments are appended as copies after those already here, not replacing them.
  for (const TMailAttachment* a : s->fAttachments) fAttachments.New()->Assign(*a);
  AltBody = s->AltBody;
  Body = s->Body;
  ReplyTo = s->ReplyTo;
  BCC = s->BCC;
  fCabecalho.ToList = s->fCabecalho.ToList;
  fCabecalho.CCList = s->fCabecalho.CCList;
  fCabecalho.Organization = s->fCabecalho.Organization;
  fCabecalho.CustomHeaders = s->fCabecalho.CustomHeaders;
  fCabecalho.Date = s->fCabecalho.Date;
  fCabecalho.XMailer = s->fCabecalho.XMailer;
}

// ---- SMTP session -------------------------------------------------------------------------

namespace {

// Steps of a session, used to pick the failure message; the session code never sets Logout.
enum class TPassoSMTP { Login, MailFrom, RcptTo, RcptCC, RcptBCC, Data, Logout };

// One SMTP session run by libcurl, followed through its protocol trace.
struct SessaoSMTP {
  TVIZuMail* mail = nullptr;
  // Counts of To, CC and BCC entries, used to tell which list each RCPT belongs to.
  std::size_t nTo = 0, nCC = 0, nBCC = 0;
  // Set from DeliveryConfirmation: the send stops before MAIL FROM when the server does not
  // announce DSN.
  bool exigirDSN = false;

  TPassoSMTP passo = TPassoSMTP::Login;
  std::size_t rcptEnviados = 0;
  bool lendoEhlo = false;
  bool encerrando = false;
  bool servidorSemDSN = false;
  ListaDeTextos capacidades;
  std::string entrada;      // reply bytes not yet split into lines
  ListaDeTextos respostaEmCurso;
  std::string ultimaResposta;
  // The built message being uploaded and how much of it has gone so far.
  std::string_view dados;
  std::size_t enviados = 0;
  // An exception from a status handler, held here because it cannot pass through libcurl's
  // callbacks; the callbacks then abort and SendMail rethrows it.
  std::exception_ptr erroEvento;

  void Status(TMailStatus s) {
    // After the first failure no further status is reported.
    if (erroEvento) return;
    try {
      mail->MailProcess(s);
    } catch (...) {
      erroEvento = std::current_exception();
    }
  }

  // A command line sent. Only its verb is looked at: an AUTH line carries
  // the credentials and is never kept.
  void ComandoEnviado(std::string_view linha) {
    // Only the first four characters, in upper case, are compared.
    std::string verbo = MaiusculasASCII(linha.substr(0, std::min<std::size_t>(4, linha.size())));
    if (verbo == "EHLO") {
      lendoEhlo = true;
      capacidades.clear();
    } else if (verbo == "MAIL") {
      passo = TPassoSMTP::MailFrom;
    } else if (verbo == "RCPT") {
      // RCPT lines arrive in recipient-list order: To, then CC, then BCC. With 2 To and 1 CC,
      // indexes 0 and 1 are To, 2 is CC and 3 on are BCC; each group's first RCPT reports its
      // status once.
      std::size_t i = rcptEnviados++;
      if (i < nTo) {
        if (i == 0) Status(pmsSendTo);
        passo = TPassoSMTP::RcptTo;
      } else if (i < nTo + nCC) {
        if (i == nTo) Status(pmsSendCC);
        passo = TPassoSMTP::RcptCC;
      } else {
        if (i == nTo + nCC) Status(pmsSendBCC);
        passo = TPassoSMTP::RcptBCC;
      }
    } else if (verbo == "DATA") {
      passo = TPassoSMTP::Data;
      Status(pmsSendData);
    } else if (verbo == "QUIT") {
      // libcurl closes every session with QUIT, also after a failure, and
      // ignores its reply: the step and reply that count are the ones before.
      encerrando = true;
    }
  }

  // Trace data may hold part of a line or several lines; bytes wait in entrada until a newline,
  // then each line is stripped of CR LF.
  void RespostaRecebida(std::string_view bytes) {
    entrada.append(bytes);
    std::size_t fim;
    while ((fim = entrada.find('\n')) != std::string::npos) {
      std::string linha = entrada.substr(0, fim);
      entrada.erase(0, fim + 1);
      while (!linha.empty() && (linha.back() == '\r' || linha.back() == '\n')) linha.pop_back();
      respostaEmCurso.push_back(linha);
      // A reply line "250-..." continues and "250 ..." ends the reply; a line shorter than four
      // characters also ends it.
      const bool ultimaLinha = linha.size() < 4 || linha[3] != '-';
      if (!ultimaLinha) continue;
      if (encerrando) {
        respostaEmCurso.clear();
        continue;
      }
      // ultimaResposta holds the whole latest reply, its lines joined by CR LF.
      ultimaResposta.clear();
      for (std::size_t i = 0; i < respostaEmCurso.size(); ++i) {
        if (i > 0) ultimaResposta += kCRLF;
        ultimaResposta += respostaEmCurso[i];
      }
      // After EHLO the extensions are kept without code and separator: "250-SIZE 1000" gives "SIZE
      // 1000".
      if (lendoEhlo) {
        // The first line greets; the others name the extensions.
        for (std::size_t i = 1; i < respostaEmCurso.size(); ++i)
          capacidades.push_back(respostaEmCurso[i].size() > 4 ? respostaEmCurso[i].substr(4) : "");
        lendoEhlo = false;
      }
      respostaEmCurso.clear();
    }
  }

  bool ServidorAnunciaDSN() const {
    return std::any_of(capacidades.begin(), capacidades.end(), [](const std::string& c) {
      // Matches DSN alone or followed by parameters, in any case.
      std::string v = MaiusculasASCII(Aparar(c));
      return v == "DSN" || ComecaCom(v, "DSN ");
    });
  }

  // Sent commands arrive as HEADER_OUT and server replies as HEADER_IN; other trace kinds are
  // ignored, and returning 0 lets the transfer go on.
  static int AoDepurar(CURL*, curl_infotype tipo, char* d, size_t n, void* ud) {
    auto* s = static_cast<SessaoSMTP*>(ud);
    if (tipo == CURLINFO_HEADER_OUT) s->ComandoEnviado(std::string_view(d, n));
    if (tipo == CURLINFO_HEADER_IN) s->RespostaRecebida(std::string_view(d, n));
    return 0;
  }

  // Called once the session is open (greeting, EHLO, TLS, login), before
  // MAIL FROM.
  static int AntesDoEnvio(void* ud, char*, char*, int, int) {
    auto* s = static_cast<SessaoSMTP*>(ud);
    // Until this point a failure counts as a login failure; from here on it is at least a MAIL
    // FROM failure.
    s->passo = TPassoSMTP::MailFrom;
    if (s->exigirDSN && !s->ServidorAnunciaDSN()) {
      s->servidorSemDSN = true;
      // Aborting here stops before any envelope is sent; SendMail then reports the missing DSN
      // support.
      return CURL_PREREQFUNC_ABORT;
    }
    s->Status(pmsStartSends);
    return s->erroEvento ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
  }

  static size_t LerDados(char* buf, size_t tam, size_t n, void* ud) {
    auto* s = static_cast<SessaoSMTP*>(ud);
    if (s->erroEvento) return CURL_READFUNC_ABORT;
    // Copies at most the buffer's size (tam * n) from where the last call stopped; returning 0 at
    // the end tells libcurl the upload is complete.
    std::size_t q = std::min(tam * n, s->dados.size() - s->enviados);
    std::copy_n(s->dados.data() + s->enviados, q, buf);
    s->enviados += q;
    return q;
  }

  static int AoProgredir(void* ud, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return stops the transfer once a status handler has failed, even while no data is
    // moving.
    return static_cast<SessaoSMTP*>(ud)->erroEvento ? 1 : 0;
  }
};

long VersaoTLS(TSSLType t) {
  // min | max pins TLS to exactly one version; LT_all and LT_SSHv2 leave libcurl's default.
  switch (t) {
    case LT_SSLv2: return CURL_SSLVERSION_SSLv2;
    case LT_SSLv3: return CURL_SSLVERSION_SSLv3;
    case LT_TLSv1: return static_cast<long>(CURL_SSLVERSION_TLSv1_0) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_0);
    case LT_TLSv1_1: return static_cast<long>(CURL_SSLVERSION_TLSv1_1) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_1);
    case LT_TLSv1_2: return static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2);
    case LT_TLSv1_3: return static_cast<long>(CURL_SSLVERSION_TLSv1_3) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3);
    case LT_all:
    case LT_SSHv2: break;
  }
  return CURL_SSLVERSION_DEFAULT;
}

void AcrescentarSeNovo(std::string& erros, const std::string& texto) {
  // Skips blank texts and texts already contained, so repeated tries with the same reply add it
  // once.
  if (Aparar(texto).empty() || erros.find(texto) != std::string::npos) return;
  if (!erros.empty()) erros += kCRLF;
  erros += texto;
}

const char* MensagemDoPasso(TPassoSMTP p) {
  // Each message ends with CR LF, so the collected errors follow on new lines.
  switch (p) {
    case TPassoSMTP::Login: return "SMTP Error: Unable to Login.\r\n";
    case TPassoSMTP::MailFrom: return "SMTP Error: Unable to send MailFrom.\r\n";
    case TPassoSMTP::RcptTo: return "SMTP Error: Unable to send MailTo.\r\n";
    case TPassoSMTP::RcptCC: return "SMTP Error: Unable to send CC list.\r\n";
    case TPassoSMTP::RcptBCC: return "SMTP Error: Unable to send BCC list.\r\n";
    case TPassoSMTP::Data: return "SMTP Error: Unable to send Mail data.\r\n";
    case TPassoSMTP::Logout: break;
  }
  return "SMTP Error: Unable to Logout.\r\n";
}

}  // namespace

void TVIZuMail::SendMail() {
  // Clears the mail on every way out, success or exception.
  struct Limpar {
    TVIZuMail& m;
    ~Limpar() { m.Clear(); }
  } limpar{*this};

  BuildMimeMess();
  MailProcess(pmsLoginSMTP);
  // SmtpError always throws, so each of these checks ends the send.
  if (Aparar(Host).empty()) SmtpError("SMTP Error: Server not informed");
  // A login is refused over a plain connection, before any connection is opened.
  if (!Username.empty() && !SetSSL && !SetTLS)
    SmtpError(
        "SMTP Error: Unable to Login.\r\nA senha não é enviada por uma conexão sem criptografia: "
        "ative SetSSL (TLS desde o início) ou SetTLS (STARTTLS).");

  ListaDeTextos destinatarios;
  // Recipient order, To then CC then BCC, must match the counts SessaoSMTP uses to classify RCPT
  // lines.
  for (const auto& e : fCabecalho.ToList) destinatarios.push_back(EnderecoDaEntrada(e));
  for (const auto& e : fCabecalho.CCList) destinatarios.push_back(EnderecoDaEntrada(e));
  for (const auto& e : BCC) destinatarios.push_back(EnderecoDaEntrada(e));
  curl::SlistPtr rcpt;
  for (const auto& d : destinatarios) curl::Acrescentar(rcpt, d);

  std::string host = Aparar(Host);
  // An IPv6 literal such as ::1 becomes [::1] so the port can follow it in the URL; a host already
  // bracketed is left alone.
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  const std::string url = std::string(SetSSL ? "smtps://" : "smtp://") + host +
                          (Aparar(Port).empty() ? "" : ":" + Aparar(Port));
  // The envelope sender is the bare address of From, whatever display name it carries.
  const std::string mailFrom = "<" + EnderecoDaEntrada(From) + ">";

  curl::GarantirGlobal();
  std::string erros;
  TPassoSMTP passoFalho = TPassoSMTP::Login;
  // Each try uses a new session state and a new handle; with fAttempts of 0 or less no connection
  // is tried and the login message is raised with no details.
  for (int tentativa = 0; tentativa < fAttempts; ++tentativa) {
    SessaoSMTP s;
    s.mail = this;
    s.nTo = fCabecalho.ToList.size();
    s.nCC = fCabecalho.CCList.size();
    s.nBCC = BCC.size();
    s.exigirDSN = DeliveryConfirmation;
    s.dados = fArqMIMe;

    curl::EasyPtr h(curl_easy_init());
    if (!h) SmtpError(std::string(MensagemDoPasso(TPassoSMTP::Login)) + curl_easy_strerror(CURLE_FAILED_INIT));
    CURL* c = h.get();
    char erroCurl[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erroCurl);
    // A fresh connection per try; QUIT goes out when the session ends.
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    // Verbose mode is what makes libcurl call the debug function, the only source of the protocol
    // trace.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &SessaoSMTP::AoDepurar);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &s);
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, &SessaoSMTP::AntesDoEnvio);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &s);
    // Progress must be on for the xferinfo callback, which is how a failed handler stops the
    // transfer.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &SessaoSMTP::AoProgredir);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &s);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!CAFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, CAFile.c_str());
    if (!CAPath.empty()) curl_easy_setopt(c, CURLOPT_CAPATH, CAPath.c_str());
    curl_easy_setopt(c, CURLOPT_SSLVERSION, VersaoTLS(SSLType));
    // With SetTLS alone, STARTTLS is required when logging in, so the password never crosses in
    // clear, and is only tried otherwise.
    if (SetTLS && !SetSSL)
      curl_easy_setopt(c, CURLOPT_USE_SSL,
                       static_cast<long>(Username.empty() ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    if (!Username.empty()) {
      curl_easy_setopt(c, CURLOPT_USERNAME, Username.c_str());
      curl_easy_setopt(c, CURLOPT_PASSWORD, Password.c_str());
    }
    if (TimeOut > 0) {
      // TimeOut is in milliseconds: it limits the connect, and rounded up to seconds (1500 ms
      // gives 2 s) it limits each server reply and any stretch below 1 byte per second.
      curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(TimeOut));
      curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>((TimeOut + 999) / 1000));
      curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>((TimeOut + 999) / 1000));
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &SessaoSMTP::LerDados);
    curl_easy_setopt(c, CURLOPT_READDATA, &s);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(fArqMIMe.size()));

    CURLcode rc = curl_easy_perform(c);
    // The handle is freed while s is still alive, since its trace callbacks point at s.
    h.reset();  // closes the session (QUIT) while `s` still follows the trace

    fSMTP.ResultString = s.ultimaResposta;
    fSMTP.ESMTPcap = s.capacidades;
    fSMTP.SockLastError = rc == CURLE_OK ? 0 : static_cast<int>(rc);
    fSMTP.SockLastErrorDesc =
        rc == CURLE_OK ? "" : (erroCurl[0] != '\0' ? std::string(erroCurl) : curl_easy_strerror(rc));
    // A handler's exception takes precedence over any libcurl result; Limpar still clears the
    // mail.
    if (s.erroEvento) std::rethrow_exception(s.erroEvento);
    if (s.servidorSemDSN) SmtpError("SMTP Error: The SMTP Server does not support Delivery Status Notification");
    if (rc == CURLE_OK) {
      MailProcess(pmsLogoutSMTP);
      MailProcess(pmsDone);
      if (OnAfterMailProcess) OnAfterMailProcess(*this);
      return;
    }
    // Only the last try's step names the message; replies from every try are collected.
    passoFalho = s.passo;
    AcrescentarSeNovo(erros, s.ultimaResposta);
    // Before MAIL FROM the server may not have answered at all, so libcurl's code and text are
    // added.
    if (passoFalho == TPassoSMTP::Login)
      AcrescentarSeNovo(erros, std::to_string(fSMTP.SockLastError) + " - " + fSMTP.SockLastErrorDesc);
  }
  // Reached only when every try failed, e.g. "SMTP Error: Unable to send MailTo." followed by the
  // collected replies.
  SmtpError(MensagemDoPasso(passoFalho) + erros);
}

// ---- Background sends -----------------------------------------------------------------------

namespace {

// Shared by all background sends: ativos counts threads started and not yet done, and cv wakes
// AguardarEnviosEmSegundoPlano when it reaches 0.
struct EstadoSegundoPlano {
  std::mutex m;
  std::condition_variable cv;
  int ativos = 0;
  TSincronizadorEmail sincronizador;
};

EstadoSegundoPlano& SegundoPlano() {
  static EstadoSegundoPlano e;
  return e;
}

void Sincronizar(const std::function<void()>& chamada) {
  // The dispatcher is copied under the lock and called without it, so a handler may set a new one
  // or start another send without deadlocking.
  TSincronizadorEmail s;
  {
    std::lock_guard<std::mutex> g(SegundoPlano().m);
    s = SegundoPlano().sincronizador;
  }
  if (s) {
    s(chamada);
  } else {
    // With no dispatcher set, the handler runs in the worker thread.
    chamada();
  }
}

}  // namespace

class TVIZuMailThread {
 public:
  // Runs in the worker thread; owns the clone and frees it at the end.
  static void Executar(std::unique_ptr<TVIZuMail> clone) {
    TMailStatus status = pmsStartProcess;
    // The caller's handlers are copied before being replaced by wrappers that forward them through
    // Sincronizar.
    auto onProcess = clone->OnMailProcess;
    auto onException = clone->OnMailException;
    auto onBefore = clone->OnBeforeMailProcess;
    auto onAfter = clone->OnAfterMailProcess;
    {
      std::lock_guard<std::mutex> serie(TravaEnviosEmSegundoPlano());
      TVIZuMail& m = *clone;
      // The wrappers capture these locals by reference; clone.reset below frees the wrappers
      // inside the block, before the locals go.
      m.OnMailProcess = [&](TVIZuMail& sender, TMailStatus s) {
        status = s;
        if (onProcess) Sincronizar([&] { onProcess(sender, s); });
      };
      m.OnBeforeMailProcess = [&](TVIZuMail& sender) {
        if (onBefore) Sincronizar([&] { onBefore(sender); });
      };
      m.OnAfterMailProcess = [&](TVIZuMail& sender) {
        if (onAfter) Sincronizar([&] { onAfter(sender); });
      };
      m.OnMailException = [&](TVIZuMail& sender, const std::exception& e, bool& throwIt) {
        if (onException)
          Sincronizar([&] {
            bool lancar = false;
            onException(sender, e, lancar);
          });
        // The user handler's choice is ignored: throwIt false makes DoException throw
        // EVIZuAbortSilencioso, which the catch below absorbs.
        throwIt = false;
      };
      // The clone sends in this thread and never starts another one.
      m.UseThread = false;
      try {
        m.SendMail();
      } catch (...) {
        // A background send ends silently; its handler has been told.
      }
      clone.reset();
    }
    auto& e = SegundoPlano();
    std::lock_guard<std::mutex> g(e.m);
    // Decremented only after the clone is freed, so a waiter never sees a send still holding its
    // resources.
    --e.ativos;
    e.cv.notify_all();
  }
};

void SendMailInThread(const TVIZuMail* mail) {
  if (mail == nullptr) throw EVIZuMailException("MailToClone not specified");
  auto clone = std::make_unique<TVIZuMail>();
  // The clone takes the settings, handlers, lists and attachments it is given, so the caller's
  // object may change or be destroyed while the send runs.
  clone->Assign(mail);
  auto& e = SegundoPlano();
  {
    std::lock_guard<std::mutex> g(e.m);
    // Counted before the thread starts, so a wait right after this call cannot miss the send;
    // undone if the thread cannot be created.
    ++e.ativos;
  }
  try {
    std::thread(&TVIZuMailThread::Executar, std::move(clone)).detach();
  } catch (...) {
    std::lock_guard<std::mutex> g(e.m);
    --e.ativos;
    throw;
  }
}

void DefinirSincronizadorEmail(TSincronizadorEmail sincronizador) {
  std::lock_guard<std::mutex> g(SegundoPlano().m);
  SegundoPlano().sincronizador = std::move(sincronizador);
}

void AguardarEnviosEmSegundoPlano() {
  auto& e = SegundoPlano();
  std::unique_lock<std::mutex> g(e.m);
  // Blocks until every background send started so far has finished.
  e.cv.wait(g, [&] { return e.ativos == 0; });
}

}  // namespace vizu
