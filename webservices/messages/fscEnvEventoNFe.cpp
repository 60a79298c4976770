// The envEvento writer of a batch, and the batch filled from an event
// document or from INI text.
#include "webservices/messages/fscEnvEventoNFe.h"

#include <cstdio>

#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/VIZuValidador.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "foundation/xml/fscLeitor.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "webservices/messages/fscLeituraMensagens.h"
#include "webservices/messages/fscRetEnvEventoNFe.h"
#include "webservices/messages/fscMensagensTextos.h"

namespace vizu {

namespace {

using mensagens::kNamespaceNFe;
using mensagens::kConteudoInvalido;
// Fixed condition text written for a teAtorInteressadoNFe event only when its tpAutorizacao is
// taPermite.
constexpr const char* kCondicaoUsoAtorInteressado =
    "O emitente ou destinatário da NF-e, declara que permite o transportador declarado no campo "
    "CNPJ/CPF deste evento a autorizar os transportadores subcontratados ou redespachados a terem "
    "acesso ao download da NF-e";

// The four recipient-manifestation event types; DocumentoAutor keeps a 14-digit author document
// whole for these.
bool EhManifestacaoDestinatario(TfscTpEvento t) {
  return t == teManifDestConfirmacao || t == teManifDestCiencia || t == teManifDestDesconhecimento ||
         t == teManifDestOperNaoRealizada;
}

// The author's document as written: the given one, or the issuer's of the
// key; a CPF held in 14 digits is written as a CPF for keys of the series of
// issuers with a CPF, but for the recipient's manifestations.
std::string DocumentoAutor(const TInfEvento& e) {
  // Digits of the given CNPJ field are used; only when none are present is the issuer's document
  // taken from the key.
  std::string doc = SomenteDigitos(e.CNPJ);
  if (doc.empty()) doc = DocumentoEmitenteDaChave(e.chNFe);
  const int serie = SerieDaChave(e.chNFe);
  // With a 14-digit document, a key series of 910..969 and a non-manifestation event, the first
  // three characters are dropped: a 14-character "00012345678901" becomes the 11-character
  // "12345678901", which the writer then emits as a CPF.
  if (doc.size() == 14 && serie >= 910 && serie <= 969 && !EhManifestacaoDestinatario(e.tpEvento))
    doc = doc.substr(3);
  return doc;
}

// "%.2d" gives at least two digits: 5 becomes "05", 12 stays "12", and 123 gives "123"; 16 bytes
// hold any int.
std::string DuasCasas(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%.2d", n);
  return b;
}

}  // namespace

// ---- Writer --------------------------------------------------------------------------

bool TEventoNFe::GerarXML() {
  // Output and alerts are emptied first, so each call writes one batch and reports only its own
  // alerts.
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ListaDeAlertas.clear();
  Gerador.wGrupo(std::string("envEvento xmlns=\"") + kNamespaceNFe + "\" versao=\"" + Versao + "\"");
  Gerador.wCampo(tcInt64, "HP03", "idLote", 1, 15, 1, idLote, "Numero do Lote");
  // Each event is written in collection order inside the single envEvento; GerarEvento also stores
  // each event's id back on it.
  for (int i = 0; i < Evento.Count(); ++i) GerarEvento(*Evento.Items(i));
  Gerador.wGrupo("/envEvento");
  return Gerador.ListaDeAlertas.empty();
}

void TEventoNFe::GerarEvento(TInfEventoCollectionItem& item) {
  TInfEvento& e = item.InfEvento;
  // The id is "ID", the event type, the key's digits and the two-digit sequence; with a
  // six-character type and a 44-digit key that is 2+6+44+2 = 54 characters, and only a shorter
  // result is flagged.
  e.id = "ID" + e.TipoEvento() + SomenteDigitos(e.chNFe) + DuasCasas(e.nSeqEvento);
  if (e.id.size() < 54) Gerador.wAlerta("HP07", "ID", "", "ID de Evento inválido");

  // Each evento repeats the namespace and carries the same version as the batch.
  Gerador.wGrupo(std::string("evento xmlns=\"") + kNamespaceNFe + "\" versao=\"" + Versao + "\"");
  Gerador.wGrupo("infEvento Id=\"" + e.id + "\"");
  Gerador.wCampo(tcInt, "HP08", "cOrgao", 1, 2, 1, e.cOrgao());
  Gerador.wCampo(tcStr, "HP09", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(e.tpAmb), "Identificação do Ambiente");

  // An 11-digit document is written as CPF and a 14-digit one as CNPJ, each with a check-digit
  // alert; any other length writes neither and raises no alert here.
  const std::string doc = DocumentoAutor(e);
  if (doc.size() == 11) {
    Gerador.wCampo(tcStr, "HP11", "CPF", 11, 11, 1, doc, "CPF");
    if (!CPFValido(doc)) Gerador.wAlerta("HP11", "CPF", "CPF", kConteudoInvalido);
  } else if (doc.size() == 14) {
    Gerador.wCampo(tcStr, "HP10", "CNPJ", 14, 14, 1, doc, "CNPJ(MF)");
    if (!CNPJValido(doc)) Gerador.wAlerta("HP10", "CNPJ", "CNPJ(MF)", kConteudoInvalido);
  }

  Gerador.wCampo(tcStr, "HP12", "chNFe", 44, 44, 1, e.chNFe, "Chave do DFe");
  // The key is written even when it fails its check, so the XML is produced with the alert beside
  // it.
  if (!ChaveAcessoValida(e.chNFe)) Gerador.wAlerta("HP12", "chNFe", "Chave do DFe", "Chave de NFe inválida");
  // dhEvento is written with the time offset of the event's state cOrgao.
  Gerador.wCampo(tcStr, "HP13", "dhEvento", 1, 50, 1, DataHoraComFusoDaUF(e.cOrgao(), e.dhEvento));
  Gerador.wCampo(tcInt, "HP14", "tpEvento", 6, 6, 1, e.TipoEvento());
  Gerador.wCampo(tcInt, "HP15", "nSeqEvento", 1, 2, 1, e.nSeqEvento);
  Gerador.wCampo(tcStr, "HP16", "verEvento", 1, 4, 1, Versao);
  // detEvento repeats Versao; descEvento comes first, then the fields of the event type.
  Gerador.wGrupo("detEvento versao=\"" + Versao + "\"");
  Gerador.wCampo(tcStr, "HP19", "descEvento", 4, 60, 1, e.DescEvento());
  GerarDetalhe(e);
  Gerador.wGrupo("/detEvento");
  Gerador.wGrupo("/infEvento");

  // A signature is written only when its URI is set; it takes the batch's indentation option so
  // its text matches, and it is inserted after infEvento closes and before evento closes.
  if (!item.signature.URI.empty()) {
    item.signature.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
    item.signature.GerarXML();
    Gerador.wTexto(item.signature.Gerador.ArquivoFormatoXML);
  }
  Gerador.wGrupo("/evento");
}

// The field ids are parameters, so each event type can supply its own codes for the three author
// fields.
void TEventoNFe::GerarAutor(const TDetEvento& det, const char* idOrgao, const char* idTipo,
                            const char* idVerAplic) {
  Gerador.wCampo(tcInt, idOrgao, "cOrgaoAutor", 1, 2, 1, det.cOrgaoAutor);
  Gerador.wCampo(tcStr, idTipo, "tpAutor", 1, 1, 1, TipoAutorParaTexto(det.tpAutor));
  Gerador.wCampo(tcStr, idVerAplic, "verAplic", 1, 20, 1, det.verAplic);
}

void TEventoNFe::GerarDetalhe(const TInfEvento& e) {
  const TDetEvento& det = e.detEvento;
  switch (e.tpEvento) {
    case teCCe:
      // The correction text must fall within 15..1000 characters.
      Gerador.wCampo(tcStr, "HP20", "xCorrecao", 15, 1000, 1, det.xCorrecao);
      // A correction letter always carries its condition of use, also when
      // the detail was never given one.
      Gerador.wCampo(tcStr, "HP20a", "xCondUso", 1, 5000, 1,
                     det.xCondUso().empty() ? std::string(kCondicaoUsoCCe) : det.xCondUso());
      break;
    case teCancelamento:
      // A cancellation carries the authorisation protocol and a justification of 15..255
      // characters.
      Gerador.wCampo(tcStr, "HP20", "nProt", 15, 15, 1, det.nProt);
      Gerador.wCampo(tcStr, "HP21", "xJust", 15, 255, 1, det.xJust);
      break;
    // Of the manifestations only this one has a justification; the other three write nothing after
    // descEvento.
    case teManifDestOperNaoRealizada:
      Gerador.wCampo(tcStr, "HP21", "xJust", 15, 255, 1, det.xJust);
      break;
    case teEPECNFe:
      GerarEPEC(e);
      break;
    case tePedProrrog1:
    case tePedProrrog2:
      Gerador.wCampo(tcStr, "P19", "nProt", 15, 15, 1, det.nProt);
      // Each requested item gets its own itemPedido group with numItem as an attribute and a
      // two-decimal quantity.
      for (int i = 0; i < det.itemPedido.Count(); ++i) {
        const TitemPedidoCollectionItem& it = *det.itemPedido.Items(i);
        Gerador.wGrupo("itemPedido numItem=\"" + std::to_string(it.numItem) + "\"");
        Gerador.wCampo(tcDe2, "P22", "qtdeItem", 1, 15, 1, it.qtdeItem, "***");
        Gerador.wGrupo("/itemPedido");
      }
      break;
    case teCanPedProrrog1:
    case teCanPedProrrog2:
      Gerador.wCampo(tcStr, "P19", "idPedidoCancelado", 54, 54, 1, det.idPedidoCancelado);
      Gerador.wCampo(tcStr, "P20", "nProt", 15, 15, 1, det.nProt);
      break;
    case teCancSubst:
      Gerador.wCampo(tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, det.cOrgaoAutor);
      // tpAutor is written as the fixed value 1 here, whatever det.tpAutor holds.
      Gerador.wCampo(tcInt, "HP21", "tpAutor", 1, 1, 1, 1);
      Gerador.wCampo(tcStr, "HP22", "verAplic", 1, 20, 1, det.verAplic);
      Gerador.wCampo(tcStr, "HP23", "nProt", 15, 15, 1, det.nProt);
      Gerador.wCampo(tcStr, "HP30", "xJust", 15, 255, 1, det.xJust);
      Gerador.wCampo(tcStr, "HP31", "chNFeRef", 44, 44, 1, det.chNFeRef, "Chave do DFe");
      // The referenced key is written even when invalid, with its own alert.
      if (!ChaveAcessoValida(det.chNFeRef))
        Gerador.wAlerta("HP31", "chNFeRef", "Chave do DFe", "Chave de NFe Refenciada inválida");
      break;
    case teComprEntregaNFe:
      GerarAutor(det, "P20", "P21", "P22");
      // Delivery times use the offset of cOrgaoAutor, not of the event's cOrgao, and must be
      // exactly 25 characters.
      Gerador.wCampo(tcStr, "P30", "dhEntrega", 25, 25, 1, DataHoraComFusoDaUF(det.cOrgaoAutor, det.dhEntrega),
                     "Data de emissão");
      Gerador.wCampo(tcStr, "P31", "nDoc", 2, 20, 1, det.nDoc);
      Gerador.wCampo(tcStr, "P32", "xNome", 2, 60, 1, det.xNome);
      // Coordinates are optional (obligation 0) and written with six decimals.
      Gerador.wCampo(tcDe6, "P33", "latGPS", 1, 10, 0, det.latGPS);
      Gerador.wCampo(tcDe6, "P34", "longGPS", 1, 11, 0, det.longGPS);
      Gerador.wCampo(tcStr, "P35", "hashComprovante", 28, 28, 1, det.hashComprovante);
      Gerador.wCampo(tcStr, "P36", "dhHashComprovante", 25, 25, 1,
                     DataHoraComFusoDaUF(det.cOrgaoAutor, det.dhHashComprovante), "Data de emissão");
      break;
    case teCancComprEntregaNFe:
      GerarAutor(det, "P20", "P21", "P22");
      Gerador.wCampo(tcStr, "P23", "nProtEvento", 15, 15, 1, det.nProtEvento);
      break;
    case teAtorInteressadoNFe:
      GerarAutor(det, "P20", "P21", "P22");
      // Each authorised party gets its own autXML group; wCampoCNPJCPF is given both field ids and
      // writes the party's CNPJCPF.
      for (int i = 0; i < det.autXML.Count(); ++i) {
        Gerador.wGrupo("autXML");
        Gerador.wCampoCNPJCPF("P24", "P25", det.autXML.Items(i)->CNPJCPF);
        Gerador.wGrupo("/autXML");
      }
      Gerador.wCampo(tcStr, "P26", "tpAutorizacao", 1, 1, 1, AutorizacaoParaTexto(det.tpAutorizacao));
      // The condition of use is added only when access is permitted.
      if (det.tpAutorizacao == taPermite)
        Gerador.wCampo(tcStr, "P27", "xCondUso", 1, 255, 1, kCondicaoUsoAtorInteressado);
      break;
    // Any other event type adds nothing after descEvento.
    default:
      break;
  }
}

void TEventoNFe::GerarEPEC(const TInfEvento& e) {
  const TDetEvento& det = e.detEvento;
  // EPEC uses the same three author fields as the delivery events.
  GerarAutor(det, "P20", "P21", "P22");
  Gerador.wCampo(tcStr, "P23", "dhEmi", 1, 50, 1, DataHoraComFusoDaUF(det.cOrgaoAutor, det.dhEmi));
  Gerador.wCampo(tcStr, "P24", "tpNF", 1, 1, 1, TipoNFeParaTexto(det.tpNF));
  Gerador.wCampo(tcStr, "P25", "IE", 2, 14, 1, det.IE);

  const TDestinatario& dest = det.dest;
  auto documento = [&] {
    // A foreign id is written when one is given or when the state is "EX", even if the id itself
    // is empty, so an "EX" destination without an id still writes idEstrangeiro.
    if (!dest.idEstrangeiro.empty() || dest.UF == "EX") {
      Gerador.wCampo(tcStr, "P30", "idEstrangeiro", 5, 20, 1, dest.idEstrangeiro);
      return;
    }
    // As for the author, 11 digits become a CPF and 14 a CNPJ; any other length writes no
    // document.
    const std::string doc = SomenteDigitos(dest.CNPJCPF);
    if (doc.size() == 11) {
      Gerador.wCampo(tcStr, "P29", "CPF", 11, 11, 1, doc, "CPF");
      if (!CPFValido(doc)) Gerador.wAlerta("P29", "CPF", "CPF", kConteudoInvalido);
    } else if (doc.size() == 14) {
      Gerador.wCampo(tcStr, "P28", "CNPJ", 14, 14, 1, doc, "CNPJ(MF)");
      if (!CNPJValido(doc)) Gerador.wAlerta("P28", "CNPJ", "CNPJ(MF)", kConteudoInvalido);
    }
  };
  auto valores = [&](bool comST) {
    Gerador.wCampo(tcDe2, "P32", "vNF", 1, 15, 1, det.vNF, "Valor Total do DF-e");
    Gerador.wCampo(tcDe2, "P33", "vICMS", 1, 15, 1, det.vICMS, "Valor do ICMS");
    // vST is written only for NF-e, whose values sit inside dest.
    if (comST) Gerador.wCampo(tcDe2, "P34", "vST", 1, 15, 1, det.vST, "Valor TOTAL Icms substituição Tributária");
  };

  // Model 55 always writes dest with UF, document, optional IE and all three values; any other
  // model writes dest only when a UF and some document are given, and then vNF and vICMS outside
  // dest with no vST.
  if (ModeloDaChave(e.chNFe) == "55") {
    Gerador.wGrupo("dest");
    Gerador.wCampo(tcStr, "P27", "UF", 2, 2, 1, dest.UF);
    documento();
    Gerador.wCampo(tcStr, "P31", "IE", 2, 14, 0, dest.IE);
    valores(true);
    Gerador.wGrupo("/dest");
  } else {
    // With UF "SP" but neither CNPJCPF nor idEstrangeiro, no dest group is written at all.
    if (!dest.UF.empty() && (!dest.CNPJCPF.empty() || !dest.idEstrangeiro.empty())) {
      Gerador.wGrupo("dest");
      Gerador.wCampo(tcStr, "P27", "UF", 2, 2, 1, dest.UF);
      documento();
      Gerador.wGrupo("/dest");
    }
    valores(false);
  }
}

// ---- Readers -----------------------------------------------------------------------------

bool TEventoNFe::LerXMLFromString(const std::string& AXML) {
  // The event text is parsed by the response reader, whose fields are then copied one by one into
  // a new item.
  TRetEventoNFe leitor;
  leitor.Leitor.Arquivo = AXML;
  const bool ok = leitor.LerXml();

  // A new item is appended and keeps the raw text in item.XML whatever the parse returned; ok is
  // only passed back.
  TInfEventoCollectionItem& item = *Evento.New();
  item.XML = AXML;
  TInfEvento& e = item.InfEvento;
  const TInfEvento& l = leitor.InfEvento;
  e.id = l.id;
  e.SetcOrgao(l.cOrgao());
  e.tpAmb = l.tpAmb;
  e.CNPJ = l.CNPJ;
  e.chNFe = l.chNFe;
  e.dhEvento = l.dhEvento;
  e.tpEvento = l.tpEvento;
  e.nSeqEvento = l.nSeqEvento;
  e.versaoEvento = l.versaoEvento;

  TDetEvento& d = e.detEvento;
  const TDetEvento& ld = l.detEvento;
  d.descEvento = ld.descEvento;
  d.xCorrecao = ld.xCorrecao;
  // xCondUso is read and set through its accessors rather than copied as a field.
  d.SetxCondUso(ld.xCondUso());
  d.nProt = ld.nProt;
  d.xJust = ld.xJust;
  d.chNFeRef = ld.chNFeRef;
  d.cOrgaoAutor = ld.cOrgaoAutor;
  d.tpAutor = ld.tpAutor;
  d.verAplic = ld.verAplic;
  d.dhEmi = ld.dhEmi;
  d.tpNF = ld.tpNF;
  d.IE = ld.IE;
  d.dest.UF = ld.dest.UF;
  d.dest.CNPJCPF = ld.dest.CNPJCPF;
  d.dest.idEstrangeiro = ld.dest.idEstrangeiro;
  d.dest.IE = ld.dest.IE;
  d.vNF = ld.vNF;
  d.vICMS = ld.vICMS;
  d.vST = ld.vST;
  d.dhEntrega = ld.dhEntrega;
  d.nDoc = ld.nDoc;
  d.xNome = ld.xNome;
  d.latGPS = ld.latGPS;
  d.longGPS = ld.longGPS;
  d.hashComprovante = ld.hashComprovante;
  d.dhHashComprovante = ld.dhHashComprovante;
  d.nProtEvento = ld.nProtEvento;
  d.tpAutorizacao = ld.tpAutorizacao;
  if (ld.autXML.Count() > 0) d.autXML.New()->Assign(*ld.autXML.Items(0));

  // The signature is carried over so that a later GerarXML writes it again when its URI is set.
  item.signature.Assign(leitor.signature);

  // The response part is copied only when the text held a retEvento, and then only the first one.
  if (leitor.retEvento.Count() > 0) {
    const TRetInfEvento& r = leitor.retEvento.Items(0)->RetInfEvento;
    TRetInfEvento& ri = item.RetInfEvento;
    ri.Id = r.Id;
    ri.tpAmb = r.tpAmb;
    ri.verAplic = r.verAplic;
    ri.cOrgao = r.cOrgao;
    ri.cStat = r.cStat;
    ri.xMotivo = r.xMotivo;
    ri.chNFe = r.chNFe;
    ri.tpEvento = r.tpEvento;
    ri.xEvento = r.xEvento;
    ri.nSeqEvento = r.nSeqEvento;
    ri.cOrgaoAutor = r.cOrgaoAutor;
    ri.CNPJDest = r.CNPJDest;
    ri.emailDest = r.emailDest;
    ri.dhRegEvento = r.dhRegEvento;
    ri.nProt = r.nProt;
    ri.XML = r.XML;
  }
  return ok;
}

// The file is loaded into memory and handed to LerXMLFromString, so both readers append in the
// same way.
bool TEventoNFe::LerXML(const std::string& CaminhoArquivo) {
  TLeitor arquivo;
  arquivo.CarregarArquivo(CaminhoArquivo);
  return LerXMLFromString(arquivo.Arquivo);
}

bool TEventoNFe::LerFromIni(const std::string& AIniString, bool CCe) {
  // Events from any earlier read are dropped first; idLote comes from the EVENTO section, else
  // from CCE, else 0.
  Evento.Clear();
  TMemIniFile ini;
  CarregarIniDeArquivoOuTexto(AIniString, ini);

  idLote = ini.ReadInteger("EVENTO", "idLote", ini.ReadInteger("CCE", "idLote", 0));
  // A text that is no number becomes 0 before it goes through leitura::MoedaOuZero.
  auto moeda = [&](const std::string& secao, const char* chave) {
    return leitura::MoedaOuZero(DecimalDeTextoOuPadrao(ini.ReadString(secao, chave, ""), 0));
  };
  auto data = [&](const std::string& secao, const char* chave) {
    // Day first or ISO, whatever the regional settings of the computer.
    return DataHoraDeTextoFixo(ini.ReadString(secao, chave, ""));
  };
  // tpAutor defaults to "1" and verAplic to "1.0" when the section leaves them out.
  auto autor = [&](const std::string& secao, TDetEvento& d) {
    bool ok = false;
    d.cOrgaoAutor = static_cast<int>(ini.ReadInteger(secao, "cOrgaoAutor", 0));
    d.tpAutor = TextoParaTipoAutor(ok, ini.ReadString(secao, "tpAutor", "1"));
    d.verAplic = ini.ReadString(secao, "verAplic", "1.0");
  };

  // Sections EVENTO001, EVENTO002, and so on are read until chNFe is missing or empty; a gap ends
  // the list, so EVENTO001 and EVENTO003 without EVENTO002 give one event.
  for (int n = 1;; ++n) {
    const std::string secao = "EVENTO" + ZerosAEsquerdaInt(n, 3);
    const std::string chave = ini.ReadString(secao, "chNFe", "FIM");
    if (chave == "FIM" || chave.empty()) break;

    TInfEvento& e = Evento.New()->InfEvento;
    bool ok = false;
    e.SetcOrgao(static_cast<int>(ini.ReadInteger(secao, "cOrgao", 0)));
    e.CNPJ = ini.ReadString(secao, "CNPJ", "");
    e.chNFe = chave;
    e.dhEvento = data(secao, "dhEvento");
    // With CCe set every event is a correction letter and any tpEvento key is ignored.
    e.tpEvento = CCe ? teCCe : TextoParaTpEventoNFe(ok, ini.ReadString(secao, "tpEvento", ""));
    e.nSeqEvento = static_cast<int>(ini.ReadInteger(secao, "nSeqEvento", 1));
    e.versaoEvento = ini.ReadString(secao, "versaoEvento", "1.00");

    TDetEvento& d = e.detEvento;
    // An EPEC event reads its destination from the one DEST section, shared by every event of the
    // text.
    if (e.tpEvento == teEPECNFe) {
      autor(secao, d);
      d.dhEmi = data(secao, "dhEmi");
      d.tpNF = TextoParaTipoNFe(ok, ini.ReadString(secao, "tpNF", "1"));
      d.IE = ini.ReadString(secao, "IE", "");
      d.dest.UF = ini.ReadString("DEST", "DestUF", "");
      d.dest.CNPJCPF = ini.ReadString("DEST", "DestCNPJCPF", "");
      d.dest.IE = ini.ReadString("DEST", "DestIE", "");
      d.vNF = moeda(secao, "vNF");
      d.vICMS = moeda(secao, "vICMS");
      d.vST = moeda(secao, "vST");
    } else {
      d.xCorrecao = ini.ReadString(secao, "xCorrecao", "");
      d.SetxCondUso(ini.ReadString(secao, "xCondUso", ""));
      d.nProt = ini.ReadString(secao, "nProt", "");
      d.xJust = ini.ReadString(secao, "xJust", "");
      d.cOrgaoAutor = static_cast<int>(ini.ReadInteger(secao, "cOrgaoAutor", 0));
      d.verAplic = ini.ReadString(secao, "verAplic", "1.0");
      d.chNFeRef = ini.ReadString(secao, "chNFeRef", "");
      d.nProtEvento = ini.ReadString(secao, "nProtEvento", "");
    }

    // These types read their author again through the autor lambda, which overwrites the
    // cOrgaoAutor and verAplic read above with the same keys.
    switch (e.tpEvento) {
      case teComprEntregaNFe:
        autor(secao, d);
        d.dhEntrega = data(secao, "dhEntrega");
        d.nDoc = ini.ReadString(secao, "nDoc", "");
        d.xNome = ini.ReadString(secao, "xNome", "");
        d.latGPS = DecimalDeTextoOuPadrao(ini.ReadString(secao, "latGPS", ""), 0);
        d.longGPS = DecimalDeTextoOuPadrao(ini.ReadString(secao, "longGPS", ""), 0);
        d.hashComprovante = ini.ReadString(secao, "hashComprovante", "");
        d.dhHashComprovante = data(secao, "dhHashComprovante");
        break;
      case teCancComprEntregaNFe:
        autor(secao, d);
        d.nProtEvento = ini.ReadString(secao, "nProtEvento", "");
        break;
      case teAtorInteressadoNFe:
        autor(secao, d);
        d.tpAutorizacao = TextoParaAutorizacao(ok, ini.ReadString(secao, "tpAutorizacao", "0"));
        // Sections autXML01, autXML02, and so on are read until one has no digits in CNPJCPF; they
        // are shared, so each such event takes all of them.
        for (int m = 1;; ++m) {
          const std::string doc =
              SomenteDigitos(ini.ReadString("autXML" + ZerosAEsquerdaInt(m, 2), "CNPJCPF", ""));
          if (doc.empty()) break;
          d.autXML.New()->CNPJCPF = doc;
        }
        break;
      default:
        break;
    }
  }
  // Reading from INI always reports success; a text with no EVENTO001 leaves the batch empty.
  return true;
}

std::string TEventoNFe::ObterNomeArquivo(TfscTpEvento tpEvento) const {
  // The batch number starts the names of the correction, cancellation and manifestation files.
  const std::string lote = std::to_string(idLote);
  // Only the key's digits: a key taken from outside cannot lead the name
  // into another folder.
  auto primeiraChave = [&] {
    // With no events the key is empty and the name is just the suffix, such as "-ped-epec.xml".
    return Evento.Count() > 0 ? SomenteDigitos(Evento.Items(0)->InfEvento.chNFe) : std::string();
  };
  switch (tpEvento) {
    case teCCe:
      return lote + "-cce.xml";
    case teCancelamento:
    case teCancSubst:
      return lote + "-can-eve.xml";
    case teManifDestConfirmacao:
    case teManifDestCiencia:
    case teManifDestDesconhecimento:
    case teManifDestOperNaoRealizada:
      return lote + "-man-des.xml";
    case teEPECNFe:
      return primeiraChave() + "-ped-epec.xml";
    case tePedProrrog1:
    case tePedProrrog2:
      return primeiraChave() + "-ped-prorr.xml";
    case teCanPedProrrog1:
    case teCanPedProrrog2:
      return primeiraChave() + "-can-prorr.xml";
    // Any type not listed has no file name and throws EventoException.
    default:
      throw EventoException("Obter nome do arquivo de Evento não Implementado!");
  }
}

}  // namespace vizu
