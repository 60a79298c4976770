// Keys, signing, schemas and the other issuers' way of writing, for the
// message tests.
#include "webservices/MensagensTeste.h"

#include <filesystem>

#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "webservices/PKITeste.h"

namespace vizu::teste {

// Only the state, issuer, series and model vary; the date and the remaining numeric fields are
// fixed here.
std::string Chave(int cUF, const std::string& documento, int serie, int modelo) {
  return ComporChaveAcesso(cUF, documento, serie, EncodeDate(2024, 1, 10), 1, 1, 12345678, modelo);
}

// Matches only the bare opening tag, so an element with attributes counts as absent. Example: tag
// cStat in "<cStat>100</cStat>" gives ini 7, the closing tag at 10, and "100".
std::string Valor(const std::string& xml, const std::string& tag) {
  const std::size_t a = xml.find("<" + tag + ">");
  if (a == std::string::npos) return "<ausente>";
  const std::size_t ini = a + tag.size() + 2;
  return xml.substr(ini, xml.find("</" + tag + ">", ini) - ini);
}

// Signs through OpenSSL and libxml2 with the test e-CNPJ; calling Pki() here makes the test PKI on
// first use.
AssinadorMensagens::AssinadorMensagens() {
  ssl_.SetSSLCryptLib(cryOpenSSL);
  ssl_.SetSSLXmlSignLib(xsLibXml2);
  ssl_.SetArquivoPFX(Pki().cnpj.pfx);
  ssl_.SetSenha(PKITeste::kSenha);
}

std::string AssinadorMensagens::Assinar(const std::string& xml, const std::string& docElement,
                                        const std::string& infElement) {
  return ssl_.Assinar(xml, docElement, infElement);
}

// Copies the text between events unchanged and replaces each <evento ...> through </evento> by
// that slice signed alone, so two events yield two independent Signature elements; text after the
// last one is appended at the end.
std::string AssinadorMensagens::AssinarEventos(const std::string& envEvento) {
  std::string r;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t ini = envEvento.find("<evento ", pos);
    if (ini == std::string::npos) break;
    const std::size_t fim = envEvento.find("</evento>", ini) + 9;
    r += envEvento.substr(pos, ini - pos);
    r += ssl_.Assinar(envEvento.substr(ini, fim - ini), "evento", "infEvento");
    pos = fim;
  }
  return r + envEvento.substr(pos);
}

bool AssinadorMensagens::Validar(const std::string& xml, const std::string& schema, std::string& msg) {
  return ssl_.Validar(xml, PastaSchemas() + "/" + schema, msg);
}

// xmlsec1 reads a file, hence the private folder; --id-attr makes the Id of infElement in the NF-e
// namespace resolvable for the reference, and exit status 0 is acceptance.
bool AssinadorMensagens::XmlSecAceita(const std::string& xml, const std::string& infElement, std::string* saida) {
  const std::string pasta = PastaTemporaria();
  const std::string arquivo = pasta + "/documento.xml";
  GravarArquivo(arquivo, xml);
  const bool ok = Executar("xmlsec1 --verify --trusted-pem " + Pki().caPem +
                               " --id-attr:Id http://www.portalfiscal.inf.br/nfe:" + infElement + " " + arquivo,
                           saida) == 0;
  std::filesystem::remove_all(pasta);
  return ok;
}

std::string ProcEventoNFe(const std::string& eventoAssinado, const std::string& infEventoResposta) {
  std::string evento = eventoAssinado;
  // The event inherits the namespace of the envelope.
  const std::string ns = " xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
  // Only a declaration inside the evento's own opening tag (before its first '>') is removed;
  // descendants keep theirs.
  if (const std::size_t k = evento.find(ns); k != std::string::npos && k < evento.find('>')) evento.erase(k, ns.size());
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe" + ns + " versao=\"1.00\">" + evento +
         "<retEvento versao=\"1.00\">" + infEventoResposta + "</retEvento></procEventoNFe>";
}

std::string ComoOutroEmissor(const std::string& xml) {
  const std::string nsNFe = "http://www.portalfiscal.inf.br/nfe";
  const std::string nsDS = "http://www.w3.org/2000/09/xmldsig#";
  std::string r;
  int profundidade = 0;
  int dentroAssinatura = 0;  // depth of the Signature element, 0 outside
  bool raiz = true;
  bool abertoAgora = false;  // the last tag written opened an element
  std::size_t i = 0;
  while (i < xml.size()) {
    // Text between tags is copied as is, and clearing abertoAgora keeps a following closing tag on
    // the same line as the text.
    if (xml[i] != '<') {
      const std::size_t k = xml.find('<', i);
      r += xml.substr(i, k - i);
      abertoAgora = false;
      i = k == std::string::npos ? xml.size() : k;
      continue;
    }
    const std::size_t fim = xml.find('>', i);
    std::string tag = xml.substr(i, fim + 1 - i);
    i = fim + 1;
    if (tag.starts_with("<?")) {
      abertoAgora = false;
      r += tag;
      continue;
    }
    const bool fecha = tag[1] == '/';
    const bool vazio = tag[tag.size() - 2] == '/';
    const std::size_t iniNome = fecha ? 2 : 1;
    std::size_t fimNome = tag.find_first_of(" />", iniNome);
    const std::string nome = tag.substr(iniNome, fimNome - iniNome);
    std::string resto = tag.substr(fimNome, tag.size() - fimNome);
    // dentroAssinatura holds the depth the Signature element will have, so it and everything
    // inside it, closing tags included, get ds:.
    if (!fecha && nome == "Signature") dentroAssinatura = profundidade + 1;
    const std::string prefixo = dentroAssinatura ? "ds:" : "nfe:";
    // Declarations move to the prefixes; the root declares both.
    auto trocar = [&](const std::string& de, const std::string& para) {
      if (const std::size_t k = resto.find(de); k != std::string::npos) resto.replace(k, de.size(), para);
    };
    // A default NF-e declaration becomes xmlns:nfe on the root and vanishes below it; a default
    // xmldsig one becomes xmlns:ds where it stands.
    trocar(" xmlns=\"" + nsNFe + "\"", raiz ? " xmlns:nfe=\"" + nsNFe + "\"" : "");
    trocar(" xmlns=\"" + nsDS + "\"", " xmlns:ds=\"" + nsDS + "\"");
    if (raiz && !fecha && resto.find("xmlns:nfe") == std::string::npos)
      resto.insert(0, " xmlns:nfe=\"" + nsNFe + "\"");
    raiz = false;
    // Single quotes and blanks around "=".
    std::string outro;
    for (char c : resto) {
      if (c == '"') outro += '\'';
      else if (c == '=') outro += " = ";
      else outro += c;
    }
    if (fecha) --profundidade;
    // Blanks only between tags, never inside a value.
    // An empty element stays as it is.
    const bool logoAposAbertura = fecha && abertoAgora;
    abertoAgora = !fecha && !vazio;
    // Example, declarations aside: "<a><b>1</b></a>" becomes "<nfe:a>", a line break and two
    // blanks, "<nfe:b>1</nfe:b>", a line break, then "</nfe:a>".
    if (!r.empty() && r.back() == '>' && !logoAposAbertura)
      r += "\n" + std::string(static_cast<std::size_t>(profundidade) * 2, ' ');
    r += (fecha ? "</" : "<") + prefixo + nome + outro;
    if (!fecha && !vazio) ++profundidade;
    // Reset only at the Signature's own closing tag: after the decrement above, profundidade + 1
    // equals the value stored when it opened.
    if (fecha && nome == "Signature" && dentroAssinatura == profundidade + 1) dentroAssinatura = 0;
  }
  return r;
}

}  // namespace vizu::teste
