// Event and event-reply reader over the XML reader: each group is cut out
// once and its fields read inside it alone, so a field of a nested group
// (the recipient's CNPJ, an answer's tpAmb) is never taken for the outer
// group's.
#include "webservices/messages/fscRetEnvEventoNFe.h"

#include <exception>

#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/fiscal/fscConversaoNFe.h"
#include "webservices/messages/fscLeituraMensagens.h"

namespace vizu {

namespace {

// Typed reads, and the kind of an event by the NF-e code table.
struct TCampos : leitura::TCampos {
  // Reads tpEvento from the current group and maps it through the NF-e code table; the success
  // flag is dropped, so the result is whatever the conversion returns for the text, with no error
  // raised.
  TfscTpEvento TipoEvento() {
    bool ok = false;
    return TextoParaTpEventoNFe(ok, Str("tpEvento"));
  }
};

}  // namespace

// The event is read before the reply, and both are attempted, so a procEventoNFe fills InfEvento
// and retEvento and returns true; a text with only one of them still returns true.
bool TRetEventoNFe::LerXml() {
  return leitura::LerProtegido(Leitor, [&] {
    bool lido = false;
    // The searches below run on this normalised copy; Leitor.Arquivo itself is never changed.
    const std::string texto = leitura::TextoNormalizado(Leitor.Arquivo);
    const std::string_view evento = leitura::PrimeiroElemento(texto, "evento");
    if (!evento.empty()) {
      LerEvento(std::string(evento));
      lido = true;
    }
    // A batch reply (retEnvEvento) wins over a lone retEvento; the retEvento elements inside a
    // batch are then reached through the infEvento loop in LerResposta.
    std::string_view resposta = leitura::PrimeiroElemento(texto, "retEnvEvento");
    if (resposta.empty()) resposta = leitura::PrimeiroElemento(texto, "retEvento");
    if (!resposta.empty()) {
      LerResposta(std::string(resposta));
      lido = true;
    }
    return lido;
  });
}

void TRetEventoNFe::LerEvento(const std::string& evento) {
  // Each c.Grupo call narrows the text the following typed reads look in, so the order of Grupo
  // calls and reads decides which element a field comes from.
  TCampos c{Leitor};
  const std::string_view inf = leitura::PrimeiroElemento(evento, "infEvento");
  if (!inf.empty()) {
    // The event's own fields precede its detail, whose recipient and
    // parties have a CNPJ or CPF of their own.
    c.Grupo(inf);
    // Id is an attribute of infEvento's own tag, so it is read while the group is still the whole
    // infEvento, before it is cut before detEvento.
    InfEvento.id = Leitor.rAtributo("Id").Texto();
    c.Grupo(leitura::AntesDe(inf, "detEvento"));
    InfEvento.SetcOrgao(c.Int("cOrgao"));
    InfEvento.tpAmb = c.Ambiente();
    InfEvento.CNPJ = c.CNPJCPF("CNPJ", "CPF");
    InfEvento.chNFe = c.Str("chNFe");
    InfEvento.dhEvento = c.Data("dhEvento");
    InfEvento.tpEvento = c.TipoEvento();
    InfEvento.nSeqEvento = c.Int("nSeqEvento");
    // verEvento is parsed as a two-decimal number and turned back into text, so the stored form
    // follows TValorCampo, not the digits as written.
    InfEvento.versaoEvento = TValorCampo(c.Dec(tcDe2, "verEvento")).Texto();

    const std::string_view det = leitura::PrimeiroElemento(inf, "detEvento");
    if (!det.empty()) {
      TDetEvento& d = InfEvento.detEvento;
      // One flag is shared by every conversion below and never checked.
      bool ok = false;
      c.Grupo(det);
      d.descEvento = c.Str("descEvento");
      d.xCorrecao = c.Str("xCorrecao");
      d.SetxCondUso(c.Str("xCondUso"));
      d.nProt = c.Str("nProt");
      d.xJust = c.Str("xJust");
      d.chNFeRef = c.Str("chNFeRef");
      d.cOrgaoAutor = c.Int("cOrgaoAutor");
      d.tpAutor = TextoParaTipoAutor(ok, c.Str("tpAutor"));
      d.verAplic = c.Str("verAplic");
      d.dhEmi = c.Data("dhEmi");
      d.tpNF = TextoParaTipoNFe(ok, c.Str("tpNF"));
      d.IE = c.Str("IE");
      d.dhEntrega = c.Data("dhEntrega");
      d.nDoc = c.Str("nDoc");
      d.xNome = c.Str("xNome");
      d.latGPS = c.Dec(tcDe6, "latGPS");
      d.longGPS = c.Dec(tcDe6, "longGPS");
      d.hashComprovante = c.Str("hashComprovante");
      d.dhHashComprovante = c.Data("dhHashComprovante");
      d.nProtEvento = c.Str("nProtEvento");
      d.tpAutorizacao = TextoParaAutorizacao(ok, c.Str("tpAutorizacao"));

      const std::string_view dest = leitura::PrimeiroElemento(det, "dest");
      if (!dest.empty()) {
        c.Grupo(dest);
        d.dest.UF = c.Str("UF");
        d.dest.CNPJCPF = c.CNPJCPF("CNPJ", "CPF");
        d.dest.idEstrangeiro = c.Str("idEstrangeiro");
        d.dest.IE = c.Str("IE");
        d.vNF = c.Moeda("vNF");
        d.vICMS = c.Moeda("vICMS");
        d.vST = c.Moeda("vST");
      }
      // Each autXML element adds one entry, in document order, with the document read inside that
      // element alone.
      for (std::string_view aut : leitura::Elementos(det, "autXML")) {
        c.Grupo(aut);
        d.autXML.New()->CNPJCPF = c.CNPJCPF("CNPJ", "CPF");
      }
    }
  }

  // The signature is searched in the whole evento, outside infEvento; the URI is the attribute of
  // its Reference element.
  const std::string_view assinatura = leitura::PrimeiroElemento(evento, "Signature");
  c.Grupo(assinatura);
  signature.URI = Leitor.rAtributo("URI", "Reference").Texto();
  signature.DigestValue = c.Str("DigestValue");
  signature.SignatureValue = c.Str("SignatureValue");
  signature.X509Certificate = c.Str("X509Certificate");
}

void TRetEventoNFe::LerResposta(const std::string& resposta) {
  TCampos c{Leitor};
  // The reply's own fields precede its answers.
  c.Grupo(resposta);
  versao = Leitor.rAtributo("versao").Texto();
  // Only a batch has its header cut before the first retEvento; for a lone retEvento the header
  // fields are read from its whole text, which is also where its single answer lives.
  const bool lote = resposta.starts_with("<retEnvEvento");
  if (lote) c.Grupo(leitura::AntesDe(resposta, "retEvento"));
  idLote = c.Int64("idLote");
  tpAmb = c.Ambiente();
  verAplic = c.Str("verAplic");
  cOrgao = c.Int("cOrgao");
  cStat = c.Int("cStat");
  xMotivo = c.Str("xMotivo");

  // One entry is appended per infEvento found anywhere in the reply. Its raw text is kept with a
  // UTF-8 declaration before the group is narrowed to it.
  for (std::string_view inf : leitura::Elementos(resposta, "infEvento")) {
    TRetInfEvento& r = retEvento.New()->RetInfEvento;
    r.XML = XmlEmUTF8ComDeclaracao(inf);
    c.Grupo(inf);
    r.Id = Leitor.rAtributo("Id").Texto();
    r.tpAmb = c.Ambiente();
    r.verAplic = c.Str("verAplic");
    r.cOrgao = c.Int("cOrgao");
    r.cStat = c.Int("cStat");
    r.xMotivo = c.Str("xMotivo");
    r.chNFe = c.Str("chNFe");
    r.tpEvento = c.TipoEvento();
    r.xEvento = c.Str("xEvento");
    r.nSeqEvento = c.Int("nSeqEvento");
    r.CNPJDest = c.CNPJCPF("CNPJDest", "CPFDest");
    r.emailDest = c.Str("emailDest");
    r.cOrgaoAutor = c.Int("cOrgaoAutor");
    r.dhRegEvento = c.Data("dhRegEvento");
    r.nProt = c.Str("nProt");
    // Each chNFePend element adds one pending key, read within that element.
    for (std::string_view pend : leitura::Elementos(inf, "chNFePend")) {
      c.Grupo(pend);
      r.chNFePend.New()->ChavePend = c.Str("chNFePend");
    }
  }
}

}  // namespace vizu
