// The NF-e component: model and namespace of the lookups, lookup by layout,
// status, and the NFC-e QR-code text, consumer query address and
// contingency data string.
#include "webservices/component/VIZuNFe.h"

#include <openssl/evp.h>

#include <charconv>

#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "webservices/report/VIZuDFeDANFeReport.h"
#include "webservices/services/VIZuNFeAdmCSC.h"
#include "webservices/services/VIZuNFeDistribuicao.h"
#include "webservices/services/VIZuNFeAutorizacao.h"
#include "webservices/services/VIZuNFeWebServices.h"

namespace vizu {

namespace {

// Whole cents of the amount: ties away from zero (the printed "0.00" form)
// or to the even cent.
std::int64_t Centavos(Currency valor, bool parEven) {
  // Bruto is read as hundredths of a cent, so q holds the whole cents truncated toward zero and r
  // the leftover (negative for a negative amount, since C++ division truncates).
  const std::int64_t bruto = valor.Bruto();
  std::int64_t q = bruto / 100;
  const std::int64_t r = bruto % 100;
  const std::int64_t absr = r < 0 ? -r : r;
  const int sinal = bruto < 0 ? -1 : 1;
  // Only a leftover of exactly half a cent uses parEven: 1.2350 (bruto 12350) gives 124 either way
  // because q=123 is odd, while 1.2250 gives 123 away from zero but stays 122 to even; -1.2350 has
  // r=-50 and moves to -124 via sinal.
  if (absr > 50 || (absr == 50 && (!parEven || (q % 2) != 0))) q += sinal;
  return q;
}

// "0.00" with "." as decimal separator.
std::string ValorComDuasCasas(Currency valor) {
  // Rounds half away from zero, then prints the magnitude and the sign apart so the cents part
  // never carries a minus: -1.045 becomes c=-105 and "-1.05".
  const std::int64_t c = Centavos(valor, false);
  const std::int64_t a = c < 0 ? -c : c;
  return std::string(c < 0 ? "-" : "") + std::to_string(a / 100) + "." + InteiroComZeros(a % 100, 2);
}

// The text is converted to ANSI bytes before hex encoding, so each such byte gives two hex
// characters.
std::string HexMaiusculo(std::string_view texto) { return BytesParaHex(TextoParaAnsi(texto)); }

std::string Sha1HexMaiusculo(const std::string& bytes) {
  // EVP_MAX_MD_SIZE fits any digest; EVP_Digest writes the real length into n, so only the SHA-1
  // bytes are hex-encoded.
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // EVP_Digest returns 1 on success; anything else raises rather than returning a hash built from
  // an unfilled buffer.
  if (EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha1(), nullptr) != 1) {
    throw EVIZuNFeException("Falha ao calcular o SHA-1 do QR-Code");
  }
  return BytesParaHex(std::string_view(reinterpret_cast<const char*>(md), n));
}

}  // namespace

TVIZuNFe::TVIZuNFe(TVIZuComponent* AOwner)
    : TVIZuDFe(AOwner, [](TVIZuDFe& dono) { return std::make_unique<TConfiguracoesNFe>(&dono); }) {
  // Inside this constructor the virtual call resolves to this class's own GetNameSpaceURI, giving
  // the NF-e namespace.
  SSL().NameSpaceURI = GetNameSpaceURI();
  // The notes collection and the services container are given this component as their owner; the
  // other parts take nothing.
  FNotasFiscais = std::make_unique<TNotasFiscais>(this);
  FCartaCorrecao = std::make_unique<TCartaCorrecao>();
  FEventoNFe = std::make_unique<TEventoNFe>();
  FInutNFe = std::make_unique<TinutNFe>();
  FWebServices = std::make_unique<TWebServices>(this);
}

TVIZuNFe::~TVIZuNFe() {
  // Explicit resets free the parts in creation order, notes first and services last; the implicit
  // member order would destroy FWebServices first.
  FNotasFiscais.reset();
  FCartaCorrecao.reset();
  FEventoNFe.reset();
  FInutNFe.reset();
  FWebServices.reset();
}

// ---- DANFE link ----------------------------------------------------------------------------

void TVIZuNFe::SetDANFE(TVIZuDFeDANFeReport* AValue) {
  // Re-linking the same report does nothing, so the report's back-link is not set twice.
  if (AValue == FDANFE) return;
  if (FDANFE) {
    TVIZuDFeDANFeReport* antigo = FDANFE;
    RemoveFreeNotification(FDANFEComponente);
    // The fields are cleared before the old report is told to unlink, so a call back into
    // SetDANFE(nullptr) finds FDANFE already null and returns at once.
    FDANFE = nullptr;
    FDANFEComponente = nullptr;
    // The old report is unlinked only when it still points to this component, not when it has
    // moved to another.
    if (antigo->VIZuNFe() == this) antigo->SetVIZuNFe(nullptr);
  }
  if (!AValue) return;
  FDANFE = AValue;
  FDANFEComponente = AValue;
  // FreeNotification makes Notification run when the report is destroyed, so FDANFE never dangles.
  FreeNotification(AValue);
  AValue->SetVIZuNFe(this);
}

void TVIZuNFe::Notification(TVIZuComponent* AComponent, TOperation Operation) {
  TVIZuDFe::Notification(AComponent, Operation);
  // The base handles the notice first; the link is dropped only when the component going away is
  // this DANFE.
  if (Operation == TOperation::opRemove && AComponent && AComponent == FDANFEComponente) {
    FDANFE = nullptr;
    FDANFEComponente = nullptr;
  }
}

TVIZuDFeDANFeReport& TVIZuNFe::DANFEAssociado() const {
  if (!FDANFE) throw EVIZuNFeException("Componente DANFE não associado.");
  return *FDANFE;
}

// ---- Authorisation ------------------------------------------------------------------------

bool TVIZuNFe::Enviar(std::int64_t ALote, bool Imprimir, bool Sincrono, bool Zipado) {
  // The numeric lot is sent as its plain decimal text, e.g. 42 becomes "42".
  return Enviar(std::to_string(ALote), Imprimir, Sincrono, Zipado);
}

bool TVIZuNFe::Enviar(const std::string& ALote, bool Imprimir, bool Sincrono, bool Zipado) {
  // The previous batch's request and answer are cleared so old results cannot be read as this
  // batch's.
  WebServices().Enviar().Clear();
  WebServices().Retorno().Clear();
  const int quantidade = NotasFiscais().Count();
  // Between 1 and 50 notes are accepted; the count is checked before any signing work.
  if (quantidade <= 0) GerarException("ERRO: Nenhuma NF-e adicionada ao Lote");
  if (quantidade > 50) {
    GerarException("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
                   std::to_string(quantidade));
  }
  // Nothing goes out before every note is signed and schema-valid.
  NotasFiscais().Assinar();
  // Validation follows signing, so the signed XML is what gets checked.
  NotasFiscais().Validar();
  const bool resultado = WebServices().Envia(ALote, Sincrono, Zipado);
  // Printing needs a linked DANFE and covers only the notes the services marked confirmed; the
  // result of Envia is returned whichever notes were printed.
  if (Imprimir && DANFE() != nullptr) {
    for (const auto& nota : NotasFiscais()) {
      if (nota->Confirmada()) nota->Imprimir();
    }
  }
  return resultado;
}

void TVIZuNFe::ImprimirEvento() { DANFEAssociado().ImprimirEVENTO(nullptr); }
void TVIZuNFe::ImprimirEventoPDF() { DANFEAssociado().ImprimirEVENTOPDF(nullptr); }
void TVIZuNFe::ImprimirInutilizacao() { DANFEAssociado().ImprimirINUTILIZACAO(nullptr); }
void TVIZuNFe::ImprimirInutilizacaoPDF() { DANFEAssociado().ImprimirINUTILIZACAOPDF(nullptr); }

// ---- E-mail --------------------------------------------------------------------------------

void TVIZuNFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto, const ListaDeTextos* sMensagem,
                           const ListaDeTextos* sCC, const ListaDeTextos* Anexos, std::istream* StreamNFe,
                           const std::string& NomeArq, const ListaDeTextos* sReplyTo, const ListaDeTextos* sBCC) {
  SetStatus(stNFeEmail);
  // The guard's destructor puts the status back to stIdle even when the base send throws.
  struct Ocioso {
    TVIZuNFe& nfe;
    ~Ocioso() { nfe.SetStatus(stIdle); }
  } ocioso{*this};
  TVIZuDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, StreamNFe, NomeArq, sReplyTo, sBCC);
}

void TVIZuNFe::EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                                 const ListaDeTextos* sMensagem, const ListaDeTextos* sCC,
                                 const ListaDeTextos* Anexos, const ListaDeTextos* sReplyTo) {
  // The caller's attachments are copied, so adding the PDF leaves their list untouched.
  ListaDeTextos anexos;
  if (Anexos) anexos = *Anexos;
  std::stringstream xml;
  // The event XML is written into xml before anything else, as the body of the XML attachment.
  GravarStream(xml);
  // The PDF must be generated first so that ArquivoPDF names a file that exists.
  ImprimirEventoPDF();
  anexos.push_back(DANFEAssociado().ArquivoPDF());
  std::string nome;
  // With no events, nome stays empty and the file is named just "-procEventoNFe.xml".
  if (EventoNFe().Evento.Count() > 0) nome = SomenteDigitos(EventoNFe().Evento.Items(0)->InfEvento.id);
  EnviarEmail(sPara, sAssunto, sMensagem, sCC, &anexos, &xml, nome + "-procEventoNFe.xml", sReplyTo, nullptr);
}

bool TVIZuNFe::GravarStream(std::stringstream& AStream) {
  // XML is generated only when none is held; an XML already held is reused as is.
  if (EventoNFe().Gerador.ArquivoFormatoXML.empty()) EventoNFe().GerarXML();
  AStream.str(EventoNFe().Gerador.ArquivoFormatoXML);
  // clear() resets the stream flags and seekg(0) rewinds it, so readers start at the first byte.
  AStream.clear();
  AStream.seekg(0);
  return true;
}

// ---- Layouts and schemas -------------------------------------------------------------------

bool TVIZuNFe::EhAutorizacao(TfscVersaoDF AVersao, TfscModeloDF AModelo, int AUFCodigo) {
  // Only layouts 3.10 and 4.00 count; e.g. ve400 NFC-e in state 13 is true, while ve310 NFC-e in
  // state 13 is false.
  if (AVersao != ve310 && AVersao != ve400) return false;
  return !(AModelo == moNFCe && AVersao == ve310 && AUFCodigo == 13);
}

TSchemaNFe TVIZuNFe::IdentificaSchema(const std::string& AXML) {
  // Markers are tested in this order, so a text holding infNFe is a note whatever else it holds; a
  // text with none of the four markers falls back to schNfe.
  if (AXML.find("<infNFe") != std::string::npos) return schNfe;
  if (AXML.find("<infCanc") != std::string::npos) return schcancNFe;
  if (AXML.find("<infInut") != std::string::npos) return schInutNFe;
  // Only event texts reach the tpEvento lookup below.
  if (AXML.find("<infEvento") == std::string::npos) return schNfe;
  std::string tipo;
  const std::size_t i = AXML.find("<tpEvento>");
  if (i != std::string::npos) {
    const std::size_t inicio = i + std::string_view("<tpEvento>").size();
    const std::size_t fim = AXML.find("</tpEvento>", inicio);
    // A missing closing tag takes the rest of the text; the trim makes "<tpEvento> 110111
    // </tpEvento>" match.
    tipo = Aparar(AXML.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio));
  }
  if (tipo == "110111") return schEnvEventoCancNFe;
  if (tipo == "210200" || tipo == "210210" || tipo == "210220" || tipo == "210240") return schEnvConfRecebto;
  if (tipo == "110140") return schEnvEPEC;
  // An unlisted or absent event type is treated as a correction letter.
  return schEnvCCe;
}

std::string TVIZuNFe::GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico) {
  // Layout maps to service name and then to schema name; an empty schema name stops before any
  // file lookup.
  const std::string nome = NomeSchemaDoServico(LayOutParaServico(ALayOut));
  if (nome.empty()) return "";
  return LocalizarSchema(nome, VersaoServico);
}

std::string TVIZuNFe::GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico) {
  if (VersaoServico == 0) return "";
  // Folder with slash, event code, the model name for EPEC only, the separator, the version with
  // two decimals, then ".xsd".
  return CaminhoComBarra(Configuracoes().Arquivos().PathSchemas()) + SchemaNFeParaCodigoEvento(ASchemaEventoNFe) +
         (ASchemaEventoNFe == schEnvEPEC ? GetNomeModeloDFe() : "") + std::string(kSeparadorVersaoSchema) +
         VersaoComDuasCasas(VersaoServico) + ".xsd";
}

void TVIZuNFe::SetStatus(TStatusVIZuNFe stNewStatus) {
  // An unchanged status fires no OnStatusChange, so repeated sets notify once.
  if (stNewStatus == FStatus) return;
  FStatus = stNewStatus;
  if (OnStatusChange) OnStatusChange(*this);
}

bool TVIZuNFe::CstatConfirmada(int AValue) {
  switch (AValue) {
    case 100: case 110: case 150: case 301: case 302: case 303:
      return true;
    default:
      return false;
  }
}

// Processed uses exactly the confirmed set of codes.
bool TVIZuNFe::CstatProcessado(int AValue) { return CstatConfirmada(AValue); }

bool TVIZuNFe::CstatCancelada(int AValue) {
  return AValue == 101 || AValue == 135 || AValue == 151 || AValue == 155;
}

bool TVIZuNFe::CstatTemporario(int AValue) { return AValue == 108 || AValue == 109 || AValue == 656 || AValue == 999; }

std::string TVIZuNFe::GetNomeModeloDFe() const { return ModeloDFParaNome(Configuracoes().Geral().ModeloDF()); }

std::string TVIZuNFe::NomeSchemaDoServico(const std::string& NomeServico) const {
  bool ok = false;
  const TLayOut layout = ServicoParaLayOut(ok, NomeServico);
  if (!ok) return "";
  return SchemaNFeParaTexto(LayOutParaSchemaNFe(layout));
}

void TVIZuNFe::LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL, std::string& Servico,
                                  std::string& SoapAction) {
  std::string uf;
  // The SVC forms look up the contingency authority's entries instead of the configured state.
  switch (Configuracoes().Geral().FormaEmissao()) {
    case teSVCAN: uf = "SVC-AN"; break;
    case teSVCRS: uf = "SVC-RS"; break;
    default: uf = Configuracoes().WebServices().UF(); break;
  }
  Versao = VersaoDFParaNumero(Configuracoes().Geral().VersaoDF);
  // The outputs are emptied so values from an earlier lookup cannot survive a lookup that finds
  // nothing.
  URL.clear();
  Servico.clear();
  SoapAction.clear();
  TVIZuDFe::LerServicoDeParams(GetNomeModeloDFe(), uf, Configuracoes().WebServices().Ambiente,
                               LayOutParaServico(LayOutServico), Versao, URL, Servico, SoapAction);
}

std::string TVIZuNFe::LerVersaoDeParams(TLayOut LayOutServico) {
  // Unlike LerServicoDeParams, this lookup always uses the configured state, even under an SVC
  // form.
  const double versao = TVIZuDFe::LerVersaoDeParams(
      GetNomeModeloDFe(), Configuracoes().WebServices().UF(), Configuracoes().WebServices().Ambiente,
      LayOutParaServico(LayOutServico), VersaoDFParaNumero(Configuracoes().Geral().VersaoDF));
  // A version with no text form is reported as "0.00".
  return VersaoSchemaParaTexto(versao).empty() ? "0.00" : VersaoSchemaParaTexto(versao);
}

// ---- Texts printed on the documents --------------------------------------------------------

TfscVersaoQrCode TVIZuNFe::AjustarVersaoQRCode(TfscVersaoQrCode AVersaoQRCode, TfscVersaoDF AVersaoXML) {
  // Layout 4.00 uses at least QR version 1.00, keeping any higher one configured; every other
  // layout gets veqr000.
  if (AVersaoXML == ve400) return AVersaoQRCode > veqr100 ? AVersaoQRCode : veqr100;
  return veqr000;
}

std::string TVIZuNFe::GetURLConsultaNFCe(int CUF, TfscTipoAmbiente TipoAmbiente, double Versao) {
  bool ok = false;
  // The document version picks the QR version, which in turn picks the query address's version in
  // the lookup.
  const TfscVersaoDF versaoDF = NumeroParaVersaoDF(ok, Versao);
  const TfscVersaoQrCode qr = AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode, versaoDF);
  return LerURLDeParams("NFCe", CodigoUFParaSiglaUF(CUF), TipoAmbiente, "URL-ConsultaNFCe",
                        VersaoQrCodeParaNumero(qr));
}

std::string TVIZuNFe::GetURLQRCode(int CUF, TfscTipoAmbiente TipoAmbiente, const std::string& AChaveNFe,
                                   const std::string& Destinatario, TDateTime DataHoraEmissao,
                                   Currency ValorTotalNF, Currency ValorTotalICMS, const std::string& DigestValue,
                                   double Versao) {
  // A made-up code would give a QR code that no authority accepts.
  const std::string csc = Configuracoes().Geral().CSC();
  // Checked before any work, so no address is built without a CSC.
  if (csc.empty()) {
    throw EVIZuNFeException(
        "CSC não informado: o QR-Code da NFC-e exige o Código de Segurança do Contribuinte "
        "(Configuracoes.Geral.CSC)");
  }

  bool ok = false;
  const TfscVersaoDF versaoDF = NumeroParaVersaoDF(ok, Versao);
  const TfscVersaoQrCode qr = AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode, versaoDF);
  const std::string base =
      LerURLDeParams("NFCe", CodigoUFParaSiglaUF(CUF), TipoAmbiente, "URL-QRCode", VersaoQrCodeParaNumero(qr));

  const std::string chave = SomenteDigitos(AChaveNFe);
  const std::string destinatario = Aparar(Destinatario);

  const std::string emissao =
      DataHoraISO(DataHoraEmissao) + FusoHorarioDaUF(CodigoIBGEParaSiglaUF(CUF), DataHoraEmissao);
  std::string emissaoHex = HexMaiusculo(emissao);
  std::string digestHex = HexMaiusculo(DigestValue);
  // For these three state codes both hex fields are lowercased; the others keep uppercase.
  if (CUF == 35 || CUF == 41 || CUF == 50) {
    emissaoHex = MinusculasASCII(emissaoHex);
    digestHex = MinusculasASCII(digestHex);
  }

  std::int64_t idCSC = 0;  // 0 when the identifier is no number
  const std::string id = Aparar(Configuracoes().Geral().IdCSC());
  // from_chars must consume the whole trimmed text; "12a" or any non-number leaves idCSC at 0.
  if (std::from_chars(id.data(), id.data() + id.size(), idCSC).ptr != id.data() + id.size()) idCSC = 0;
  // Version 2 writes the id plainly; older versions pad it to six digits, e.g. 1 becomes "000001".
  const std::string idCSCTexto = qr == veqr200 ? std::to_string(idCSC) : ZerosAEsquerdaInt(idCSC, 6);

  const std::string vNF = ValorComDuasCasas(ValorTotalNF);
  const std::string vICMS = ValorComDuasCasas(ValorTotalICMS);
  const std::string amb = TipoAmbienteParaTexto(TipoAmbiente);

  std::string parametros;
  if (qr != veqr200) {
    // cIdToken= is left open here; the id is appended after it when the address is assembled.
    parametros = "chNFe=" + chave + "&nVersao=100&tpAmb=" + amb;
    if (!destinatario.empty()) parametros += "&cDest=" + destinatario;
    parametros += "&dhEmi=" + emissaoHex + "&vNF=" + vNF + "&vICMS=" + vICMS + "&digVal=" + digestHex + "&cIdToken=";
  } else {
    parametros = chave + "|2|" + amb + "|";
    // When the key shows emission type 9, version 2 also carries the emission day, total and
    // digest.
    if (TipoEmissaoDaChave(chave) == 9) {
      int a = 0, m = 0, d = 0;
      DecodeDate(DataHoraEmissao, a, m, d);
      parametros += InteiroComZeros(d, 2) + "|" + vNF + "|" + digestHex + "|";
    }
  }

  // The CSC enters only the hashed text, never the returned address.
  const std::string hash = Sha1HexMaiusculo(TextoParaAnsi(parametros + idCSCTexto + csc));
  if (qr != veqr200) {
    // The parameters join with '?' or, when the base already has a query, with '&'.
    return base + (base.find('?') == std::string::npos ? "?" : "&") + parametros + idCSCTexto +
           "&cHashQRCode=" + hash;
  }
  // "?p=" is added only when the base lacks it; the hash follows the id after a '|'.
  return base + (base.find("?p=") == std::string::npos ? "?p=" : "") + parametros + idCSCTexto + "|" + hash;
}

int DigitoChaveContingencia(const std::string& texto) {
  static constexpr std::string_view kPesos = "43298765432987654329876543298765432";
  const std::string digitos = SomenteDigitos(texto);
  // Fewer than 35 digits gives 0; digits beyond the 35th are ignored.
  if (digitos.size() < kPesos.size()) return 0;
  int soma = 0;
  for (std::size_t i = 0; i < kPesos.size(); ++i) soma += (digitos[i] - '0') * (kPesos[i] - '0');
  const int resto = soma % 11;
  // Remainders 0 and 1 give digit 0; e.g. a sum of 101 leaves 2, so the digit is 9.
  return resto <= 1 ? 0 : 11 - resto;
}

// Parts: 2 state digits, form, 14 of CNPJ/CPF, 14 of cents, ICMS flag, ST flag, 2-digit day: 35
// digits when the form's text is one digit, then the check digit.
std::string TVIZuNFe::GerarChaveContingencia(const TNFe& FNFe) const {
  const bool exterior = FNFe.Dest.EnderDest.UF == "EX";
  std::string r;
  if (exterior) {
    r = "99";
  } else {
    // An outgoing note takes the destination's municipality, any other the emitter's; its first
    // two digits lead the string.
    const int cMun = FNFe.Ide.tpNF == tnSaida ? FNFe.Dest.EnderDest.cMun : FNFe.Emit.EnderEmit.cMun;
    r = std::to_string(cMun).substr(0, 2);
  }
  switch (FNFe.Ide.tpEmis) {
    case teContingencia: case teFSDA: case teSVCAN: case teSVCRS:
      r += TipoEmissaoParaTexto(FNFe.Ide.tpEmis);
      break;
    default:
      r += "0";
  }
  r += exterior ? std::string(14, '0') : ZerosAEsquerda(Aparar(FNFe.Dest.CNPJCPF), 14);
  // Cents rounded to even: vNF 12.3450 gives q=1234, even, so 1234, padded to 14 digits.
  r += ZerosAEsquerdaInt(Centavos(FNFe.Total.ICMSTot.vNF, true), 14);
  // Each flag is 2 for a zero amount and 1 otherwise.
  r += FNFe.Total.ICMSTot.vICMS.EhZero() ? "2" : "1";
  r += FNFe.Total.ICMSTot.vST.EhZero() ? "2" : "1";
  int a = 0, m = 0, d = 0;
  DecodeDate(FNFe.Ide.dEmi, a, m, d);
  r += InteiroComZeros(d, 2);
  return r + std::to_string(DigitoChaveContingencia(r));
}

// ---- CSC administration and document distribution -------------------------------------------

bool TVIZuNFe::AdministrarCSC(const std::string& ARaizCNPJ, TfscIndOperacao AIndOP, int AIdCSC,
                              const std::string& ACodigoCSC) {
  // The service fields are filled in turn and then Executar runs; a failure goes to GerarException
  // with the service's message.
  TAdministrarCSCNFCe& adm = WebServices().AdministrarCSCNFCe();
  adm.RaizCNPJ = ARaizCNPJ;
  adm.indOP = AIndOP;
  adm.idCsc = AIdCSC;
  adm.codigoCsc = ACodigoCSC;
  const bool ok = adm.Executar();
  if (!ok) GerarException(adm.Msg());
  return ok;
}

bool TVIZuNFe::DistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                               const std::string& ANSU, const std::string& AchNFe) {
  // The same pattern: the fields are filled, Executar runs and a failure becomes GerarException
  // with Msg.
  TDistribuicaoDFe& dist = WebServices().DistribuicaoDFe();
  dist.cUFAutor = AcUFAutor;
  dist.CNPJCPF = ACNPJCPF;
  dist.ultNSU = AultNSU;
  dist.NSU = ANSU;
  dist.chNFe = AchNFe;
  const bool ok = dist.Executar();
  if (!ok) GerarException(dist.Msg());
  return ok;
}

bool TVIZuNFe::DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU) {
  // Each shortcut fills just one of last NSU, NSU or key and leaves the other two empty.
  return DistribuicaoDFe(AcUFAutor, ACNPJCPF, AultNSU, "", "");
}

bool TVIZuNFe::DistribuicaoDFePorNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& ANSU) {
  return DistribuicaoDFe(AcUFAutor, ACNPJCPF, "", ANSU, "");
}

bool TVIZuNFe::DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AchNFe) {
  return DistribuicaoDFe(AcUFAutor, ACNPJCPF, "", "", AchNFe);
}

}  // namespace vizu
