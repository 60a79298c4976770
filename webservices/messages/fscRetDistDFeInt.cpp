// retDistDFeInt reader: the reply over the XML reader on the text without
// namespace prefixes; each document decoded, unpacked within the caps and
// read by its kind.
#include "webservices/messages/fscRetDistDFeInt.h"

#include <algorithm>

#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "webservices/security/VIZuDFeSSL.h"
#include "webservices/messages/fscLeituraMensagens.h"

namespace vizu {

namespace {

// This declaration is passed to AcrescentarDeclaracaoXml for every unpacked document stored in
// item.XML.
constexpr std::string_view kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The text with the elements of the given names cut out: the fields of a
// group read without those of the groups nested in it.
std::string SemElementos(std::string_view texto, std::initializer_list<std::string_view> nomes) {
  // Each cut holds the start and end offsets of one element within texto, taken from views into
  // it. Sorting by start lets a single left-to-right pass copy the gaps between cuts.
  std::vector<std::pair<std::size_t, std::size_t>> cortes;
  for (std::string_view nome : nomes) {
    for (std::string_view e : leitura::Elementos(texto, nome)) {
      const auto ini = static_cast<std::size_t>(e.data() - texto.data());
      cortes.emplace_back(ini, ini + e.size());
    }
  }
  std::sort(cortes.begin(), cortes.end());
  std::string r;
  r.reserve(texto.size());
  std::size_t pos = 0;
  for (const auto& [ini, fim] : cortes) {
    // When elements nest, a cut starting before pos lies inside one already taken, so it is
    // skipped. Example: cuts (10,50) and (20,30) copy bytes 0 to 10, then resume at 50.
    if (ini < pos) continue;
    r.append(texto.substr(pos, ini - pos));
    pos = fim;
  }
  // Copies what follows the last cut. The min keeps substr's start within the text.
  r.append(texto.substr(std::min(pos, texto.size())));
  return r;
}

// The inner text of an element: after the end of its start tag, before its
// closing tag.
std::string_view Conteudo(std::string_view elemento, std::string_view nome) {
  const std::size_t ini = elemento.find('>');
  // A start tag ending in "/>" has no content, so the result is empty.
  if (ini == std::string_view::npos || elemento[ini - 1] == '/') return {};
  const std::string fecha = "</" + std::string(nome);
  // rfind takes the last closing tag of the name, so the content runs to the element's own end.
  // The result is empty when there is no closing tag or it sits before the start tag ends.
  const std::size_t fim = elemento.rfind(fecha);
  if (fim == std::string_view::npos || fim < ini) return {};
  return elemento.substr(ini + 1, fim - ini - 1);
}

// A missing or unrecognised event code for this document kind gives teNaoMapeado, not the
// converter's value.
TfscTpEvento TipoEvento(leitura::TCampos& c, std::string_view tag, const std::string& tipoDFe) {
  bool ok = false;
  const TfscTpEvento t = TextoParaTpEventoPorDFe(ok, c.Str(tag), tipoDFe);
  return ok ? t : teNaoMapeado;
}

}  // namespace

TRetDistDFeInt::TRetDistDFeInt(std::string ATipoDFe) : FTipoDFe(std::move(ATipoDFe)) {}

// Loads the file into Leitor, then reads it exactly as LerXml does; LerXml's exceptions pass on to
// the caller.
bool TRetDistDFeInt::LerXMLFromFile(const std::string& CaminhoArquivo) {
  Leitor.CarregarArquivo(CaminhoArquivo);
  return LerXml();
}

// Returns false only when there is no retDistDFeInt element. A document that cannot be decoded or
// unpacked, or a typed read that fails, throws EVIZuDFeException instead. docZip is cleared and
// XML set before that check.
bool TRetDistDFeInt::LerXml() {
  docZip.Clear();
  XML = Leitor.Arquivo;
  const std::string texto = leitura::TextoNormalizado(Leitor.Arquivo);
  const std::string_view ret = leitura::PrimeiroElemento(texto, "retDistDFeInt");
  if (ret.empty()) {
    Leitor.Grupo.clear();
    return false;
  }
  try {
    leitura::TCampos c{Leitor};
    // The batch's own fields come from the text before the first docZip, so nothing from a
    // document is taken for them.
    c.Grupo(leitura::AntesDe(ret, "docZip"));
    versao = Leitor.rAtributo("versao").Texto();
    bool ok = false;
    tpAmb = TextoParaTipoAmbiente(ok, c.Str("tpAmb"));
    verAplic = c.Str("verAplic");
    cStat = c.Int("cStat");
    xMotivo = c.Str("xMotivo");
    dhResp = c.Data("dhResp");
    ultNSU = c.Str("ultNSU");
    maxNSU = c.Str("maxNSU");

    // restante is the unpacked-byte budget of the whole batch. Each document may unpack to at most
    // the smaller of TamanhoMaximoDocumento and what is left. Example: with limits 100 and 60,
    // documents of 60 and 30 leave 10, so a third may unpack to at most 10 bytes.
    std::size_t restante = TamanhoMaximoLote;
    for (std::string_view doc : leitura::Elementos(ret, "docZip")) {
      TdocZipCollectionItem& item = *docZip.New();
      // The group is cut to the docZip start tag, so NSU and schema come from that tag and not
      // from its content.
      Leitor.Grupo.assign(doc.substr(0, doc.find('>') + 1));
      item.NSU = Leitor.rAtributo("NSU").Texto();
      item.schemaTexto = Leitor.rAtributo("schema").Texto();
      item.InfZip = Aparar(Conteudo(doc, "docZip"));
      try {
        item.schema = TextoParaSchemaDFe(item.schemaTexto);
        item.SchemaConhecido = true;
      } catch (const std::exception& e) {
        // A schema this system does not know (a new kind of document) does
        // not hold up the others; the caller sees it on the item.
        item.Erro = e.what();
        // The item stays in docZip with its NSU, schema text and InfZip, but nothing decoded. The
        // byte budget is untouched.
        continue;
      }
      std::string documento;
      try {
        std::string compactado;
        // A bad Base64 text and a failed unpacking both end the whole read. Each is rethrown below
        // with the item's NSU in front, as "Documento NSU <nsu>: <reason>".
        if (!DecodeBase64(item.InfZip, compactado)) throw EErroDescompactacao("Conteúdo Base64 inválido");
        documento = DescompactarTexto(compactado, std::min(TamanhoMaximoDocumento, restante));
      } catch (const std::exception& e) {
        throw EVIZuDFeException("Documento NSU " + item.NSU + ": " + e.what());
      }
      // The min keeps the unsigned budget from wrapping below zero when a document is larger than
      // what was left.
      restante -= std::min(restante, documento.size());
      LerDocumento(item, documento);
    }
  } catch (const EVIZuDFeException&) {
    Leitor.Grupo.clear();
    throw;
  } catch (const std::exception& e) {
    Leitor.Grupo.clear();
    throw EVIZuDFeException(e.what());
  }
  Leitor.Grupo.clear();
  return true;
}

void TRetDistDFeInt::LerDocumento(TdocZipCollectionItem& item, const std::string& documento) {
  const std::string texto = leitura::TextoNormalizado(documento);
  std::string_view grupo = leitura::PrimeiroElemento(texto, "res" + FTipoDFe);
  if (!grupo.empty()) {
    item.XML = AcrescentarDeclaracaoXml(documento, kDeclaracao);
    LerResumoNFe(item, grupo);
    return;
  }
  grupo = leitura::PrimeiroElemento(texto, "resEvento");
  if (!grupo.empty()) {
    item.XML = AcrescentarDeclaracaoXml(documento, kDeclaracao);
    LerResumoEvento(item, grupo);
    return;
  }
  const std::string minusculo = MinusculasASCII(FTipoDFe);
  // For FTipoDFe "NFe" the names tried are nfeProc, nfeOSProc and GTVeProc.
  for (const std::string& nome : {minusculo + "Proc", minusculo + "OSProc", std::string("GTVeProc")}) {
    grupo = leitura::PrimeiroElemento(texto, nome);
    if (!grupo.empty()) {
      item.XML = AcrescentarDeclaracaoXml(documento, kDeclaracao);
      LerDocumentoProcessado(item, grupo);
      return;
    }
  }
  grupo = leitura::PrimeiroElemento(texto, "procEvento" + FTipoDFe);
  if (!grupo.empty()) {
    item.XML = AcrescentarDeclaracaoXml(documento, kDeclaracao);
    LerEventoProcessado(item, grupo);
  }
}

// Reads with FLeitorDocumento, so the batch reader's group stays untouched. An unrecognised tpNF
// becomes tnSaida.
void TRetDistDFeInt::LerResumoNFe(TdocZipCollectionItem& item, std::string_view grupo) {
  FLeitorDocumento.Grupo.clear();
  leitura::TCampos c{FLeitorDocumento};
  c.Grupo(grupo);
  TresDFe& r = item.resDFe;
  r.chDFe = c.Str("ch" + FTipoDFe);
  r.CNPJCPF = c.CNPJCPF("CNPJ", "CPF");
  r.xNome = c.Str("xNome");
  r.IE = c.Str("IE");
  r.dhEmi = c.Data("dhEmi");
  bool ok = false;
  r.tpNF = TextoParaTipoNFe(ok, c.Str("tpNF"));
  if (!ok) r.tpNF = tnSaida;
  r.vNF = c.Moeda("vNF");
  r.digVal = c.Str("digVal");
  r.dhRecbto = c.Data("dhRecbto");
  r.nProt = c.Str("nProt");
  const TSituacaoDFe sit = TextoParaSituacaoDFe(ok, c.Str("cSit" + FTipoDFe));
  // An unrecognised situation code leaves cSitDFe as it was.
  if (ok) r.cSitDFe = sit;
}

void TRetDistDFeInt::LerResumoEvento(TdocZipCollectionItem& item, std::string_view grupo) {
  leitura::TCampos c{FLeitorDocumento};
  c.Grupo(grupo);
  TresEvento& r = item.resEvento;
  r.cOrgao = c.Int("cOrgao");
  r.CNPJCPF = c.CNPJCPF("CNPJ", "CPF");
  r.chDFe = c.Str("ch" + FTipoDFe);
  r.dhEvento = c.Data("dhEvento");
  r.tpEvento = TipoEvento(c, "tpEvento", FTipoDFe);
  r.nSeqEvento = c.Int("nSeqEvento");
  r.xEvento = c.Str("xEvento");
  r.dhRecbto = c.Data("dhRecbto");
  r.nProt = c.Str("nProt");
}

// The key comes from the inf element's Id: the 44 characters after the FTipoDFe prefix. For "NFe",
// an Id of "NFe" followed by 44 digits gives those digits. An Id without that prefix leaves chDFe
// as it was.
void TRetDistDFeInt::LerDocumentoProcessado(TdocZipCollectionItem& item, std::string_view grupo) {
  leitura::TCampos c{FLeitorDocumento};
  TresDFe& r = item.resDFe;
  const std::string_view inf = leitura::PrimeiroElemento(grupo, "inf" + FTipoDFe);
  if (!inf.empty()) {
    // The group is limited to the start tag, so Id is the inf element's own attribute.
    c.Grupo(inf.substr(0, inf.find('>') + 1));
    const std::string id = FLeitorDocumento.rAtributo("Id").Texto();
    if (id.starts_with(FTipoDFe)) r.chDFe = id.substr(FTipoDFe.size(), 44);

    c.Grupo(leitura::PrimeiroElemento(inf, "emit"));
    r.CNPJCPF = c.CNPJCPF("CNPJ", "CPF");
    r.xNome = c.Str("xNome");
    r.IE = c.Str("IE");

    c.Grupo(leitura::PrimeiroElemento(inf, "ide"));
    r.dhEmi = c.Data("dhEmi");
    // A document with no dhEmi (read as 0) falls back to the date-only dEmi.
    if (r.dhEmi == 0) r.dhEmi = FLeitorDocumento.rCampo(tcDat, "dEmi").DataHora();
    bool ok = false;
    r.tpNF = TextoParaTipoNFe(ok, c.Str("tpNF"));
    if (!ok) r.tpNF = tnSaida;

    c.Grupo(leitura::PrimeiroElemento(inf, "total"));
    r.vNF = c.Moeda("vNF");
    // A zero vNF under total falls back to vTPrest inside vPrest, the other place this value is
    // written.
    if (r.vNF.EhZero()) {
      c.Grupo(leitura::PrimeiroElemento(inf, "vPrest"));
      r.vNF = c.Moeda("vTPrest");
    }
  }

  const std::string_view prot = leitura::PrimeiroElemento(grupo, "infProt");
  if (!prot.empty()) {
    c.Grupo(prot);
    r.digVal = c.Str("digVal");
    r.dhRecbto = c.Data("dhRecbto");
    r.nProt = c.Str("nProt");
    // Only statuses 100, 101, 110 and 132 set cSitDFe; any other leaves it as it was.
    switch (c.Int("cStat")) {
      case 100: r.cSitDFe = snAutorizado; break;
      case 101: r.cSitDFe = snCancelado; break;
      case 110: r.cSitDFe = snDenegado; break;
      case 132: r.cSitDFe = snEncerrado; break;
      default: break;
    }
  }
}

// Reads the event from evento/infEvento and its detEvento, then the authority's reply from
// retEvento or, failing that, from retEvento plus the document kind.
void TRetDistDFeInt::LerEventoProcessado(TdocZipCollectionItem& item, std::string_view grupo) {
  leitura::TCampos c{FLeitorDocumento};
  TprocEvento& p = item.procEvento;
  const std::string chave = "ch" + FTipoDFe;

  const std::string_view evento = leitura::PrimeiroElemento(grupo, "evento");
  const std::string_view inf = leitura::PrimeiroElemento(evento, "infEvento");
  if (!inf.empty()) {
    c.Grupo(inf.substr(0, inf.find('>') + 1));
    p.Id = FLeitorDocumento.rAtributo("Id").Texto();
    const std::string_view det = leitura::PrimeiroElemento(inf, "detEvento");
    // The event's own fields come from before detEvento, so the detail's nested CNPJ or nProt are
    // not taken for them.
    c.Grupo(leitura::AntesDe(inf, "detEvento"));
    p.cOrgao = c.Int("cOrgao");
    bool ok = false;
    p.tpAmb = TextoParaTipoAmbiente(ok, c.Str("tpAmb"));
    p.CNPJ = c.Str("CNPJ");
    p.chDFe = c.Str(chave);
    p.dhEvento = c.Data("dhEvento");
    p.tpEvento = TipoEvento(c, "tpEvento", FTipoDFe);
    p.nSeqEvento = c.Int("nSeqEvento");
    p.verEvento = c.Str("verEvento");

    if (!det.empty()) {
      TprocEvento_DetEvento& d = p.detEvento;
      c.Grupo(det.substr(0, det.find('>') + 1));
      d.versao = FLeitorDocumento.rAtributo("versao").Texto();
      // Groups nested in the detail carry fields of the same names.
      c.Grupo(SemElementos(det, {"CTe", "emit", "itensAverbados"}));
      d.nProt = c.Str("nProt");
      d.xJust = c.Str("xJust");
      d.xCorrecao = c.Str("xCorrecao");
      d.descEvento = c.Str("descEvento");
      d.tpAutor = c.Int("tpAutor");
      d.verAplic = c.Str("verAplic");

      const std::string_view cte = leitura::PrimeiroElemento(det, "CTe");
      if (!cte.empty()) {
        c.Grupo(cte);
        d.CTe.chCTe = c.Str("chCTe");
        const TpcteModal modal = TextoParaModal(ok, c.Str("modal"));
        if (ok) d.CTe.modal = modal;
        d.CTe.dhEmi = c.Data("dhEmi");
        d.CTe.nProt = c.Str("nProt");
        d.CTe.dhRecbto = c.Data("dhRecbto");
      }
      const std::string_view emit = leitura::PrimeiroElemento(det, "emit");
      if (!emit.empty()) {
        c.Grupo(emit);
        d.emit.CNPJ = c.Str("CNPJ");
        d.emit.IE = c.Str("IE");
        d.emit.xNome = c.Str("xNome");
      }
      // Each itensAverbados group adds one item, in document order; qItem is read with four
      // decimals.
      for (std::string_view g : leitura::Elementos(det, "itensAverbados")) {
        c.Grupo(g);
        TitensAverbadosCollectionItem& a = *d.itensAverbados.New();
        a.dhEmbarque = c.Data("dhEmbarque");
        a.dhAverbacao = c.Data("dhAverbacao");
        a.nDue = c.Str("nDue");
        a.nItem = c.Int("nItem");
        a.nItemDue = c.Int("nItemDue");
        a.qItem = c.Dec(tcDe4, "qItem");
        a.motAlteracao = c.Int("motAlteracao");
      }
    }
  }

  std::string_view ret = leitura::PrimeiroElemento(grupo, "retEvento");
  if (ret.empty()) ret = leitura::PrimeiroElemento(grupo, "retEvento" + FTipoDFe);
  const std::string_view retInf = leitura::PrimeiroElemento(ret, "infEvento");
  // When the reply has no infEvento, the reply element itself serves as the group.
  const std::string_view alvo = retInf.empty() ? ret : retInf;
  if (!alvo.empty()) {
    TprocEvento_RetInfEvento& r = p.RetinfEvento;
    // Id is read from the start tag alone; the fields are then read from the whole element.
    c.Grupo(alvo.substr(0, alvo.find('>') + 1));
    r.Id = FLeitorDocumento.rAtributo("Id").Texto();
    c.Grupo(alvo);
    bool ok = false;
    r.tpAmb = TextoParaTipoAmbiente(ok, c.Str("tpAmb"));
    r.verAplic = c.Str("verAplic");
    r.cOrgao = c.Int("cOrgao");
    r.cStat = c.Int("cStat");
    r.xMotivo = c.Str("xMotivo");
    r.chDFe = c.Str(chave);
    r.tpEvento = TipoEvento(c, "tpEvento", FTipoDFe);
    r.xEvento = c.Str("xEvento");
    r.nSeqEvento = c.Int("nSeqEvento");
    r.CNPJDest = c.Str("CNPJDest");
    r.dhRegEvento = c.Data("dhRegEvento");
    r.nProt = c.Str("nProt");
  }
  // Leaves the document reader without a group once the event is read.
  FLeitorDocumento.Grupo.clear();
}

}  // namespace vizu
