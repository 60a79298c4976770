// Shared pieces of the local authority's tests: the libcurl client, the
// signed request messages and the running authority.
#include "autoridade/AutoridadeTeste.h"

#include <curl/curl.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <filesystem>
#include <memory>

#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "webservices/PKITeste.h"
#include "webservices/TransporteTeste.h"
#include "webservices/security/VIZuDFeSSL.h"

namespace vizu::teste {

namespace fs = std::filesystem;

namespace {

// Namespace of every NF-e message built below. AssinaturaConfere also uses it to qualify the
// element whose Id attribute xmlsec1 must treat as an ID.
constexpr const char* kNs = "http://www.portalfiscal.inf.br/nfe";

// libcurl write callback that appends each received piece to the std::string given as WRITEDATA.
// Returning t*n tells libcurl that every byte was taken; any other count would make it abort the
// transfer.
size_t Juntar(char* p, size_t t, size_t n, void* destino) {
  static_cast<std::string*>(destino)->append(p, t * n);
  return t * n;
}

// Read cursor over the request body for the chunked upload. dados must outlive curl_easy_perform,
// and pos counts the bytes already handed to libcurl.
struct Leitura {
  const std::string* dados;
  std::size_t pos = 0;
};

size_t Fornecer(char* p, size_t t, size_t n, void* origem) {
  auto* l = static_cast<Leitura*>(origem);
  // Small pieces, so a chunked body really comes in several chunks.
  const std::size_t k = std::min<std::size_t>({t * n, l->dados->size() - l->pos, 700});
  // At most 700 bytes go out per call, so a 1600-byte body leaves as 700, 700 and 200. When pos
  // reaches the end, k is 0, and that zero ends the upload.
  std::memcpy(p, l->dados->data() + l->pos, k);
  l->pos += k;
  return k;
}

// Signs the element inf inside doc with the test PKI's e-CNPJ, or with the PFX given, using
// OpenSSL and libxml2. The XML declaration is then stripped so the signed document can sit inside
// a batch or envelope.
std::string Assinar(const std::string& xml, const std::string& doc, const std::string& inf, const std::string& pfx) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetSSLXmlSignLib(xsLibXml2);
  ssl.SetArquivoPFX(pfx.empty() ? Pki().cnpj.pfx : pfx);
  ssl.SetSenha(PKITeste::kSenha);
  return RetirarDeclaracaoXml(ssl.Assinar(xml, doc, inf));
}

std::string Substituir(std::string texto, const std::string& de, const std::string& para) {
  // After each replacement the search resumes past the inserted text, so text that already
  // contains `de` is not replaced again. Every occurrence is replaced: "aXa" with "a" -> "bb"
  // gives "bbXbb".
  for (auto p = texto.find(de); p != std::string::npos; p = texto.find(de, p + para.size()))
    texto.replace(p, de.size(), para);
  return texto;
}

}  // namespace

// Builds one HTTP request: headers chosen by the options, TLS checked against the test CA (or
// caServidor) with host name verification, an optional client certificate, then a body either from
// memory with a known length or through Fornecer. Transport failures land in erroCurl and
// mensagemCurl, and status stays 0 when no reply line came.
RespostaEnvio Enviar(const std::string& url, const std::string& corpo, const OpcoesEnvio& o) {
  RespostaEnvio r;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> c(curl_easy_init(), curl_easy_cleanup);
  curl_slist* cab = nullptr;
  // SOAP 1.2 carries the action as a parameter of Content-Type, while SOAP 1.1 sends it in the
  // separate SOAPAction header added below.
  cab = curl_slist_append(cab, o.soap11 ? "Content-Type: text/xml; charset=utf-8"
                                        : "Content-Type: application/soap+xml; charset=utf-8; "
                                          "action=\"http://www.portalfiscal.inf.br/nfe/wsdl/acao\"");
  if (o.soap11) cab = curl_slist_append(cab, "SOAPAction: \"http://www.portalfiscal.inf.br/nfe/wsdl/acao\"");
  // With this header and no body size set, libcurl sends the body chunked, pulling it through the
  // read callback.
  if (o.fragmentado) cab = curl_slist_append(cab, "Transfer-Encoding: chunked");
  // An empty "Expect:" removes the header libcurl would otherwise add on its own for larger POST
  // bodies, so 100-continue happens only when the options ask for it.
  cab = curl_slist_append(cab, o.esperarContinue ? "Expect: 100-continue" : "Expect:");
  // libcurl writes its error text here during perform. This buffer, cab and leitura must all stay
  // alive until curl_easy_perform returns.
  char erro[CURL_ERROR_SIZE] = {};
  Leitura leitura{&corpo};
  curl_easy_setopt(c.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, erro);
  curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, cab);
  // No signals for time-outs, because tests call Enviar from several threads at once.
  curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c.get(), CURLOPT_TIMEOUT_MS, o.tempoLimiteMs);
  curl_easy_setopt(c.get(), CURLOPT_CAINFO, (o.caServidor.empty() ? Pki().caPem : o.caServidor).c_str());
  curl_easy_setopt(c.get(), CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 makes libcurl check that the server certificate names the host in the URL.
  curl_easy_setopt(c.get(), CURLOPT_SSL_VERIFYHOST, 2L);
  if (o.comCertificado) {
    curl_easy_setopt(c.get(), CURLOPT_SSLCERT, (o.certificado.empty() ? Pki().cnpj.pem : o.certificado).c_str());
    curl_easy_setopt(c.get(), CURLOPT_SSLKEY, (o.chave.empty() ? Pki().cnpj.chave : o.chave).c_str());
  }
  // Any other method, such as "GET", sends no body, and corpo is ignored.
  if (o.metodo == "POST") {
    curl_easy_setopt(c.get(), CURLOPT_POST, 1L);
    if (o.fragmentado) {
      curl_easy_setopt(c.get(), CURLOPT_READFUNCTION, Fornecer);
      curl_easy_setopt(c.get(), CURLOPT_READDATA, &leitura);
    } else {
      // POSTFIELDS does not copy the data by default, so corpo must stay alive until the perform
      // below.
      curl_easy_setopt(c.get(), CURLOPT_POSTFIELDS, corpo.data());
      curl_easy_setopt(c.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()));
    }
  }
  curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, Juntar);
  curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &r.corpo);
  r.erroCurl = curl_easy_perform(c.get());
  r.mensagemCurl = erro;
  // Stays 0 when the connection failed before any HTTP status line arrived, which is what the
  // tests of rejected clients check.
  curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &r.status);
  char* ct = nullptr;
  curl_easy_getinfo(c.get(), CURLINFO_CONTENT_TYPE, &ct);
  if (ct != nullptr) r.contentType = ct;
  // Freed only after perform, because libcurl reads the header list during the transfer.
  curl_slist_free_all(cab);
  return r;
}

// The prefix is always soap12; only the namespace URI chosen below tells SOAP 1.1 from 1.2. The
// body element gets the wsdl operation's namespace, so operacao "NFeStatusServico4" gives
// xmlns=".../nfe/wsdl/NFeStatusServico4".
std::string Envelope(const std::string& mensagem, const std::string& operacao, bool soap11,
                     const std::string& elementoCorpo) {
  const std::string ns = soap11 ? "http://schemas.xmlsoap.org/soap/envelope/" : "http://www.w3.org/2003/05/soap-envelope";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/"
         "XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"" +
         ns + "\"><soap12:Body><" + elementoCorpo + " xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" + operacao +
         "\">" + mensagem + "</" + elementoCorpo + "></soap12:Body></soap12:Envelope>";
}

// Collects, in document order, the inner text of each element with that local name. The opening
// pattern needs a space or '>' right after the name, so "cStat" does not match "<cStatX>". Each
// text runs to the first closing tag found after its opening tag, and the next search starts past
// that closing tag.
std::vector<std::string> Tags(const std::string& xml, const std::string& nome) {
  // "<nome" or "<prefixo:nome" up to the next closing tag of that name.
  const std::regex abre("<(?:[A-Za-z0-9_]+:)?" + nome + "(?:[ >])");
  // Closing tag of the same local name with any prefix. It is searched only from the end of the
  // opening tag onward.
  const std::regex fecha("</(?:[A-Za-z0-9_]+:)?" + nome + ">");
  std::vector<std::string> r;
  auto inicio = xml.cbegin();
  std::smatch m;
  while (std::regex_search(inicio, xml.cend(), m, abre)) {
    auto fimAbertura = std::find(m[0].first, xml.cend(), '>');
    // An opening tag without a matching closing tag stops the scan, and the texts found so far are
    // returned.
    if (fimAbertura == xml.cend()) break;
    std::smatch f;
    if (!std::regex_search(fimAbertura, xml.cend(), f, fecha)) break;
    r.emplace_back(fimAbertura + 1, f[0].first);
    inicio = f[0].second;
  }
  return r;
}

// Returns "" both when the element is missing and when it is present but empty.
std::string Tag(const std::string& xml, const std::string& nome) {
  auto t = Tags(xml, nome);
  return t.empty() ? "" : t.front();
}

// Matches only an unprefixed opening tag followed by a space, that is, one with attributes. The
// result spans "<nome " through "</nome>", and the added nome.size()+3 covers "</", the name and
// ">".
std::string Elemento(const std::string& xml, const std::string& nome) {
  const auto p = xml.find("<" + nome + " ");
  const auto q = xml.find("</" + nome + ">", p);
  if (p == std::string::npos || q == std::string::npos) return "";
  return xml.substr(p, q + nome.size() + 3 - p);
}

// Writes the message into a temporary folder and runs xmllint against that schema file from
// PastaSchemas(). Exit status 0 means valid, and the tool's output goes to saida. --nonet keeps
// xmllint off the network. The whole folder holding the file is removed afterwards.
bool ValidoNoSchema(const std::string& xml, const std::string& schema, std::string* saida) {
  const std::string arquivo = PastaTemporaria() + "/mensagem.xml";
  GravarArquivo(arquivo, xml);
  const bool ok = Executar("xmllint --noout --nonet --schema " + PastaSchemas() + "/" + schema + " " + arquivo,
                           saida) == 0;
  fs::remove_all(fs::path(arquivo).parent_path());
  return ok;
}

// xmlsec1 can resolve the signature's URI only when told which attribute is an ID. Here that is
// the Id attribute of elementoId in the NF-e namespace, for example "infNFe". Trust is limited to
// the test CA's PEM.
bool AssinaturaConfere(const std::string& xml, const std::string& elementoId, std::string* saida) {
  const std::string arquivo = PastaTemporaria() + "/assinado.xml";
  GravarArquivo(arquivo, xml);
  const bool ok = Executar("xmlsec1 --verify --trusted-pem " + Pki().caPem + " --id-attr:Id " + kNs + ":" +
                               elementoId + " " + arquivo,
                           saida) == 0;
  fs::remove_all(fs::path(arquivo).parent_path());
  return ok;
}

namespace {
// 0 means "not given". The default 2024-03-10 09:00, written below with the -03:00 offset, is
// 12:00 UTC, three hours before the fixture's clock kAgoraTeste.
double EmissaoPadrao(double emissao) { return emissao != 0 ? emissao : EncodeDateTime(2024, 3, 10, 9, 0, 0, 0); }
}  // namespace

std::string ChaveNota(int n, int codigo, double emissao, int serie) {
  // The issuer CNPJ, model 55 and the other fixed arguments agree with the test note, so the key
  // matches the fields that NotaAssinada writes.
  return ComporChaveAcesso(35, "11222333000181", serie, EmissaoPadrao(emissao), n, 1, codigo, 55);
}

// Starts from the two-item test note and rewrites key, numeric code, number, series, check digit
// and issue time so they agree with one another. It then applies the caller's trocas and signs.
// Each replacement works on the exact text of the stock note, so a pattern absent from it changes
// nothing.
std::string NotaAssinada(const NotaTeste& nota) {
  const std::string chave = ChaveNota(nota.numero, nota.codigo, nota.emissao, nota.serie);
  char cnf[16];
  // The numeric code is zero-padded to eight digits: 1234 gives "00001234".
  std::snprintf(cnf, sizeof cnf, "%08d", nota.codigo);
  std::string xml = Substituir(NFeDeTeste(2), kChaveTeste, chave);
  xml = Substituir(xml, "<cNF>10000001</cNF>", std::string("<cNF>") + cnf + "</cNF>");
  xml = Substituir(xml, "<nNF>1</nNF>", "<nNF>" + std::to_string(nota.numero) + "</nNF>");
  xml = Substituir(xml, "<serie>1</serie>", "<serie>" + std::to_string(nota.serie) + "</serie>");
  // The key's last character (index 43 of 44) is its check digit, and the note's cDV must carry
  // the same digit.
  xml = Substituir(xml, "<cDV>7</cDV>", "<cDV>" + chave.substr(43) + "</cDV>");
  xml = Substituir(xml, "<dhEmi>2024-03-10T09:00:00-03:00</dhEmi>",
                   "<dhEmi>" + DataHoraISO(EmissaoPadrao(nota.emissao)) + "-03:00</dhEmi>");
  for (const auto& [de, para] : nota.trocas) {
    // A trocas entry whose text is not in the note fails the test, instead of producing a note
    // that was signed unchanged.
    EXPECT_NE(xml.find(de), std::string::npos) << de;
    xml = Substituir(xml, de, para);
  }
  // Signing comes after every replacement, so the digest covers them all; DigestDe of this result
  // is what the authority's record then contains.
  return Assinar(xml, "NFe", "infNFe", nota.pfx);
}

std::string NotaAssinada(int n, const std::string& pfx) {
  NotaTeste nota;
  nota.numero = n;
  nota.pfx = pfx;
  return NotaAssinada(nota);
}

// The first DigestValue in the signed document, which is enough to find that note inside a
// recorded batch.
std::string DigestDe(const std::string& assinado) { return Tag(assinado, "DigestValue"); }

// idLote is fixed at 12. indSinc 1 asks for a synchronous reply carrying the protocol, and 0 asks
// for a receipt to query later. The notes are concatenated as given.
std::string EnviNFe(const std::vector<std::string>& notas, bool sincrono) {
  std::string r = std::string("<enviNFe xmlns=\"") + kNs + "\" versao=\"4.00\"><idLote>12</idLote><indSinc>" +
                  (sincrono ? "1" : "0") + "</indSinc>";
  for (const auto& n : notas) r += n;
  return r + "</enviNFe>";
}

std::string ConsStatServ() {
  return std::string("<consStatServ xmlns=\"") + kNs +
         "\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
}

std::string ConsReciNFe(const std::string& nRec) {
  return std::string("<consReciNFe xmlns=\"") + kNs + "\" versao=\"4.00\"><tpAmb>2</tpAmb><nRec>" + nRec +
         "</nRec></consReciNFe>";
}

std::string ConsSitNFe(const std::string& chave) {
  return std::string("<consSitNFe xmlns=\"") + kNs +
         "\" versao=\"4.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + chave + "</chNFe></consSitNFe>";
}

// The event Id ends with the sequence in two digits after the key: chave+"01" becomes chave+"03"
// for sequence 3 and chave+"12" for 12. nSeqEvento follows, and the event is signed with the
// default e-CNPJ.
std::string EventoAssinado(const std::string& chave, int sequencia) {
  std::string ev = Substituir(EventoCancelamentoDeTeste(), kChaveTeste, chave);
  ev = Substituir(ev, chave + "01\"", chave + (sequencia < 10 ? "0" : "") + std::to_string(sequencia) + "\"");
  ev = Substituir(ev, "<nSeqEvento>1<", "<nSeqEvento>" + std::to_string(sequencia) + "<");
  return Assinar(ev, "evento", "infEvento", "");
}

// Batch id is fixed at 7, and the signed events are concatenated as given.
std::string EnvEvento(const std::vector<std::string>& eventosAssinados) {
  std::string r = std::string("<envEvento xmlns=\"") + kNs + "\" versao=\"1.00\"><idLote>7</idLote>";
  for (const auto& e : eventosAssinados) r += e;
  return r + "</envEvento>";
}

// The Id ends with the series in 3 digits and the first and last numbers in 9 digits each. The
// defaults 1, 1, 10 give "001", "000000001" and "000000010", which rebuilds the stock Id exactly.
// The matching fields are then rewritten and the whole document is signed.
std::string InutNFeAssinada(int inicial, int final_, int serie) {
  char id[48];
  std::snprintf(id, sizeof id, "ID35241122233300018155%03d%09d%09d", serie, inicial, final_);
  std::string xml = Substituir(InutilizacaoDeTeste(), "ID35241122233300018155001000000001000000010", id);
  xml = Substituir(xml, "<serie>1</serie><nNFIni>1</nNFIni><nNFFin>10</nNFFin>",
                   "<serie>" + std::to_string(serie) + "</serie><nNFIni>" + std::to_string(inicial) +
                       "</nNFIni><nNFFin>" + std::to_string(final_) + "</nNFFin>");
  return Assinar(xml, "inutNFe", "infInut", "");
}

std::string ConsCad() {
  return std::string("<ConsCad xmlns=\"") + kNs +
         "\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>SP</UF><CNPJ>11444777000161</CNPJ></infCons>"
         "</ConsCad>";
}

std::string DistDFeInt(const std::string& cnpj, const std::string& ultNSU) {
  return std::string("<distDFeInt xmlns=\"") + kNs + "\" versao=\"1.01\"><tpAmb>2</tpAmb><cUFAutor>35</cUFAutor><CNPJ>" +
         cnpj + "</CNPJ><distNSU><ultNSU>" + ultNSU + "</ultNSU></distNSU></distDFeInt>";
}

// Only indOp 3 carries a dadosCsc block, with idCsc padded to six digits, so 7 gives "000007".
std::string AdmCscNFCe(int indOp, int idCsc) {
  std::string r = std::string("<admCscNFCe xmlns=\"") + kNs + "\" versao=\"1.00\"><tpAmb>2</tpAmb><indOp>" +
                  std::to_string(indOp) + "</indOp><raizCNPJ>11222333</raizCNPJ>";
  if (indOp == 3) {
    char id[8];
    std::snprintf(id, sizeof id, "%06d", idCsc);
    r += std::string("<dadosCsc><idCsc>") + id + "</idCsc><codigoCsc>0000000000000000</codigoCsc></dadosCsc>";
  }
  return r + "</admCscNFCe>";
}

std::string CompactarGzipTeste(const std::string& dados) {
  z_stream z{};
  // windowBits 15+16 makes zlib write a gzip header and trailer instead of a zlib wrapper.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // deflateBound plus a margin leaves room for the whole stream, so one deflate call with Z_FINISH
  // completes it. The string is then cut to total_out.
  std::string saida(deflateBound(&z, static_cast<uLong>(dados.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  deflate(&z, Z_FINISH);
  saida.resize(z.total_out);
  deflateEnd(&z);
  return saida;
}

std::string TabelaTeste(const std::string& base) {
  std::string t = "; every service of the local authority\n[NFe_SP_H]\nUsar=NFe_SVRS_H\n";
  for (const char* s : {"NfeStatusServico", "NfeAutorizacao", "NfeRetAutorizacao", "NfeConsultaProtocolo",
                        "NfeInutilizacao", "NfeConsultaCadastro"})
    t += std::string(s) + "_4.00=" + base + "/ws/" + s + "\n";
  t += "RecepcaoEvento_1.00=" + base + "/ws/RecepcaoEvento\n[NFe_AN_H]\nNFeDistribuicaoDFe_1.01=" + base +
       "/ws/NFeDistribuicaoDFe\n[NFCe_SP_H]\nAdministrarCSCNFCe_1.00=" + base +
       "/ws/AdministrarCSCNFCe\nURL-QRCode_2.00=" + base + "/qrcode\n";
  return t;
}

// Records go under the fixture's own folder, and the clock is pinned at kAgoraTeste. Receipt
// times, protocol dates and the default issue time therefore relate the same way on every run.
autoridade::TConfiguracao AutoridadeTeste::Configuracao() {
  autoridade::TConfiguracao c = ConfiguracaoAutoridade();
  c.PastaRegistros = pasta + "/registros";
  c.Relogio = [] { return std::time_t{kAgoraTeste}; };
  return c;
}

// Iniciar runs before CarregarTabela. Tests reach the authority through URL(), which asks the
// running authority for its address.
void AutoridadeTeste::SetUp() {
  pasta = PastaTemporaria();
  autoridade = std::make_unique<autoridade::TAutoridadeLocal>(Configuracao());
  autoridade->Iniciar();
  autoridade->CarregarTabela(TabelaTeste());
}

// Resetting the pointer stops and destroys the authority before its folder is removed. The
// error_code overload keeps a failed removal from throwing in TearDown.
void AutoridadeTeste::TearDown() {
  autoridade.reset();
  std::error_code ec;
  fs::remove_all(pasta, ec);
}

// The path is "/ws/" plus the service's text, the same shape TabelaTeste writes.
std::string AutoridadeTeste::URL(autoridade::TServico s) const {
  return autoridade->URL("/ws/" + autoridade::ServicoParaTexto(s));
}

// Maps each service to its wsdl operation, which Envelope turns into the body element's namespace.
// at() throws std::out_of_range for a service not listed here.
RespostaEnvio AutoridadeTeste::Postar(autoridade::TServico s, const std::string& mensagem, const OpcoesEnvio& o) {
  static const std::map<autoridade::TServico, std::string> operacoes = {
      {autoridade::TServico::StatusServico, "NFeStatusServico4"},
      {autoridade::TServico::Autorizacao, "NFeAutorizacao4"},
      {autoridade::TServico::RetAutorizacao, "NFeRetAutorizacao4"},
      {autoridade::TServico::ConsultaProtocolo, "NFeConsultaProtocolo4"},
      {autoridade::TServico::RecepcaoEvento, "NFeRecepcaoEvento4"},
      {autoridade::TServico::Inutilizacao, "NFeInutilizacao4"},
      {autoridade::TServico::ConsultaCadastro, "CadConsultaCadastro4"},
      {autoridade::TServico::DistribuicaoDFe, "NFeDistribuicaoDFe"},
      {autoridade::TServico::AdministrarCSC, "CscNFCe"}};
  return Enviar(URL(s), Envelope(mensagem, operacoes.at(s), o.soap11), o);
}

}  // namespace vizu::teste
