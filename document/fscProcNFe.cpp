#include "document/fscProcNFe.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "foundation/xml/fscLeitor.h"
#include "foundation/fiscal/fscTimeZone.h"

namespace vizu {

namespace {

constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";
constexpr const char* kDeclaracaoXml = "?xml version=\"1.0\" encoding=\"UTF-8\"?";

bool ArquivoExiste(const std::string& caminho) {
  std::error_code erro;
  return !caminho.empty() && std::filesystem::is_regular_file(caminho, erro);
}

// The file's text; a UTF-8 byte-order mark is dropped.
std::string LerArquivoTexto(const std::string& caminho) {
  std::ifstream arquivo(caminho, std::ios::binary);
  std::ostringstream conteudo;
  conteudo << arquivo.rdbuf();
  std::string texto = conteudo.str();
  if (texto.rfind("\xEF\xBB\xBF", 0) == 0) texto.erase(0, 3);
  return texto;
}

// Markup taken as it stands from a reply is already escaped, except that a
// double quote may stand unescaped in element content.
std::string AspasEscapadas(std::string_view texto) { return TrocarTexto(texto, "\"", "&quot;"); }

// The whole text as a decimal integer; 0 when it is not one.
int InteiroOuZero(std::string_view s) {
  int valor = 0;
  auto [p, erro] = std::from_chars(s.data(), s.data() + s.size(), valor);
  return erro == std::errc() && p == s.data() + s.size() ? valor : 0;
}

std::string Elemento(std::string_view tag, std::string_view conteudo) {
  std::string r;
  r.append("<").append(tag).append(">").append(conteudo).append("</").append(tag).append(">");
  return r;
}

// The first element `tag` of the text, as it stands there; the empty element
// pair when it is absent or unclosed.
std::string RecortarTag(std::string_view tag, std::string_view texto) {
  const std::string abre = "<" + std::string(tag) + ">";
  const std::string fecha = "</" + std::string(tag) + ">";
  return abre + TextoEntreMarcas(texto, abre, fecha) + fecha;
}

}  // namespace

bool TProcNFe::GerarXML() {
  Gerador.ListaDeAlertas.clear();
  // A call that writes nothing must not leave an earlier envelope behind
  // for the caller to save as this one.
  Gerador.ArquivoFormatoXML.clear();

  if (XML_NFe.empty() && XML_prot.empty()) {
    std::string textoNFe;
    if (ArquivoExiste(PathNFe))
      textoNFe = LerArquivoTexto(PathNFe);
    else
      Gerador.wAlerta("XR04", "NFE", "NFE", "Arquivo não encontrado");

    chNFe = TextoEntreMarcas(textoNFe, "Id=\"NFe", "\"");
    if (Aparar(chNFe).empty())
      Gerador.wAlerta("XR01", "ID/NFE", "Numero da chave da NFe", "Nenhum valor informado");

    std::string protocolo;
    const bool temRecibo = !PathRetConsReciNFe.empty();
    const bool temSituacao = !PathRetConsSitNFe.empty();
    if (!temRecibo && !temSituacao) {
      if (!chNFe.empty() || !nProt.empty())
        protocolo = ComporProtocolo();
      else
        Gerador.wAlerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", "Arquivo não encontrado");
    } else if (temRecibo && !temSituacao) {
      protocolo = ProtocoloDoRecibo();
    } else if (temSituacao && !temRecibo) {
      protocolo = ProtocoloDaSituacao();
    }

    XML_NFe = textoNFe;
    XML_prot = protocolo;
  }

  if (!Gerador.ListaDeAlertas.empty() || XML_NFe.empty() || XML_prot.empty()) return false;

  const std::string elementoNFe = TextoEntreMarcas(XML_NFe, "<NFe xmlns", "</NFe>");
  if (elementoNFe.empty()) {
    Gerador.wAlerta("XR01", "NFe", "NFe", "Nenhum valor informado");
    return false;
  }

  Gerador.wGrupo(kDeclaracaoXml, "", false);
  Gerador.wGrupo("nfeProc versao=\"" + EscaparXml(Versao) + "\" xmlns=\"" + kNamespaceNFe + "\"");
  Gerador.wTexto("<NFe xmlns" + elementoNFe + "</NFe>");
  Gerador.wTexto(XML_prot);
  Gerador.wGrupo("/nfeProc");
  return Gerador.ListaDeAlertas.empty();
}

std::string TProcNFe::ComporProtocolo() const {
  std::string uf = Copiar(verAplic, 1, 2);
  if (uf == "SV") uf = CodigoIBGEParaSiglaUF(InteiroOuZero(Copiar(chNFe, 1, 2)));

  // Layouts from 3.10 on carry an offset: the one the receipt time was read
  // with, else the one of the state that authorised.
  std::string dataHora;
  if (Versao < "3.10")
    dataHora = DataHoraISO(dhRecbto);
  else if (!dhRecbtoFuso.empty())
    dataHora = DataHoraISOComFuso(dhRecbtoFuso, dhRecbto);
  else
    dataHora = DataHoraISOComFuso(FusoHorarioDaUF(uf, dhRecbto), dhRecbto);

  // The Id the protocol was read with is kept; otherwise it is made from
  // the protocol number.
  const std::string id = !Id.empty() ? Id : Posicao("ID", nProt) > 0 ? nProt : "ID" + nProt;
  std::string r = "<protNFe versao=\"" + EscaparXml(Versao) + "\">";
  r += "<infProt Id=\"" + EscaparXml(id) + "\">";
  r += Elemento("tpAmb", TipoAmbienteParaTexto(tpAmb));
  r += Elemento("verAplic", EscaparXml(verAplic));
  r += Elemento("chNFe", EscaparXml(chNFe));
  r += Elemento("dhRecbto", EscaparXml(dataHora));
  // Optional elements that would be empty are left out: the schema takes
  // no empty protocol number and no message without text.
  if (!nProt.empty()) r += Elemento("nProt", EscaparXml(nProt));
  if (!digVal.empty()) r += Elemento("digVal", EscaparXml(digVal));
  r += Elemento("cStat", std::to_string(cStat));
  r += Elemento("xMotivo", EscaparXml(xMotivo));
  if (!xMsg.empty()) {
    r += Elemento("cMsg", std::to_string(cMsg));
    r += Elemento("xMsg", EscaparXml(xMsg));
  }
  r += "</infProt></protNFe>";
  return r;
}

std::string TProcNFe::ProtNFeDaChave(TLeitor& leitor, int& outros) {
  const std::string chave = Aparar(chNFe);
  outros = 0;
  for (int i = 1;; ++i) {
    std::string elemento = leitor.rExtrai(1, "protNFe", "", i);
    if (elemento.empty()) return "";
    // Only the protocol of this very document may join it: a reply to a
    // batch carries the protocols of other notes too.
    const std::string chaveDoElemento = Aparar(leitor.rCampo(tcStr, "chNFe").Texto());
    const std::string protocoloDoElemento = Aparar(leitor.rCampo(tcStr, "nProt").Texto());
    if (!chave.empty() && chaveDoElemento == chave && !protocoloDoElemento.empty()) {
      nProt = protocoloDoElemento;
      return elemento;
    }
    ++outros;
  }
}

std::string TProcNFe::ProtocoloDoRecibo() {
  if (!ArquivoExiste(PathRetConsReciNFe)) {
    Gerador.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", "Arquivo não encontrado");
    return "";
  }
  TLeitor leitor;
  leitor.CarregarArquivo(PathRetConsReciNFe);
  int outros = 0;
  std::string elemento = ProtNFeDaChave(leitor, outros);
  if (!elemento.empty()) {
    Gerador.ListaDeAlertas.clear();
    return elemento;
  }
  for (int i = 0; i < std::max(outros, 1); ++i)
    Gerador.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", "Nenhum valor informado");
  return "";
}

std::string TProcNFe::ProtocoloDaSituacao() {
  if (!ArquivoExiste(PathRetConsSitNFe)) {
    Gerador.wAlerta("XR06", "SITUAÇÃO", "SITUAÇÃO", "Arquivo não encontrado");
    return "";
  }
  TLeitor leitor;
  leitor.CarregarArquivo(PathRetConsSitNFe);
  const std::string& resposta = leitor.Arquivo;

  // The reply carries the note's own authorisation protocol (from layout
  // 2.00 on; a cancelled note of 4.00 has it too, beside the cancellation
  // event), which joins the note as the authority wrote it.
  int outros = 0;
  std::string protocolo = ProtNFeDaChave(leitor, outros);
  if (!protocolo.empty()) return protocolo;

  // Old layouts: a cancelled note may come with the cancellation's infCanc
  // only; the protocol is then composed from it.
  const std::string status = Aparar(TextoEntreMarcas(resposta, "<cStat>", "</cStat>"));
  const bool cancelada = status == "101" || status == "151" || status == "155";
  const std::string bloco = cancelada ? TextoEntreMarcas(resposta, "<infCanc", "</infCanc>") : "";
  const std::string numero = Aparar(TextoEntreMarcas(bloco, "<nProt>", "</nProt>"));
  const std::string chaveDaResposta = Aparar(TextoEntreMarcas(resposta, "<chNFe>", "</chNFe>"));
  if (numero.empty() || chaveDaResposta.empty() || chaveDaResposta != Aparar(chNFe)) {
    Gerador.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", "Nenhum valor informado");
    return "";
  }
  nProt = numero;

  // Taken as it stands; an optional element the reply lacks is left out.
  auto opcional = [](std::string_view tag, std::string_view texto) {
    const std::string abre = "<" + std::string(tag) + ">";
    const std::string fecha = "</" + std::string(tag) + ">";
    const bool presente =
        Posicao(abre, texto) > 0 && !Aparar(TextoEntreMarcas(texto, abre, fecha)).empty();
    return presente ? RecortarTag(tag, texto) : std::string();
  };
  const bool temRecebimento = !opcional("dhRecbto", bloco).empty();
  std::string r = "<protNFe versao=\"" + EscaparXml(Versao) + "\">";
  r += "<infProt Id=\"ID" + AspasEscapadas(numero) + "\">";
  r += RecortarTag("tpAmb", resposta);
  r += RecortarTag("verAplic", resposta);
  r += RecortarTag("chNFe", resposta);
  r += RecortarTag("dhRecbto",
                   temRecebimento ? std::string_view(bloco) : std::string_view(resposta));
  r += RecortarTag("nProt", bloco);
  r += opcional("digVal", resposta);
  r += RecortarTag("cStat", resposta);
  r += RecortarTag("xMotivo", resposta);
  const std::string mensagem = opcional("xMsg", resposta);
  if (!mensagem.empty() && !opcional("cMsg", resposta).empty())
    r += RecortarTag("cMsg", resposta) + mensagem;
  r += "</infProt></protNFe>";
  return r;
}

}  // namespace vizu
