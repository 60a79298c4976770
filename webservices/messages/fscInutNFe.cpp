// The inutNFe writer and the reader of a stored voiding.
#include "webservices/messages/fscInutNFe.h"

#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/VIZuValidador.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "webservices/messages/fscLeituraMensagens.h"
#include "webservices/messages/fscMensagensTextos.h"

namespace vizu {

namespace {
using mensagens::kNamespaceNFe;
using mensagens::kConteudoInvalido;
}  // namespace

bool TinutNFe::GerarXML() {
  // Both the text and the alerts are emptied first, so the result of this call reflects only this
  // call's alerts.
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ListaDeAlertas.clear();

  std::string doc = SomenteDigitos(CNPJ);
  // For state code 51 an 11-digit CPF is left-padded with "000" to 14 digits so the Id keeps the
  // width of a CNPJ, e.g. 12345678901 becomes 00012345678901.
  if (cUF == 51 && doc.size() == 11) doc = "000" + doc;
  ID = "ID" + NumeroComDigitos(cUF, 2) + NumeroComDigitos(ano, 2) + doc + NumeroComDigitos(modelo, 2) +
       NumeroComDigitos(serie, 3) + NumeroComDigitos(nNFIni, 9) + NumeroComDigitos(nNFFin, 9);
  // A full Id has 2+2+2+14+2+3+9+9 = 43 characters ("ID", state, year, document, model, series,
  // first and last number). It is shorter when the document has fewer digits than 14, such as an
  // empty CNPJ.
  if (ID.size() < 43) Gerador.wAlerta("DP04", "ID", "", "ID de inutilização inválido");

  Gerador.wGrupo(std::string("inutNFe xmlns=\"") + kNamespaceNFe + "\" versao=\"" + Versao + "\"");
  Gerador.wGrupo("infInut Id=\"" + ID + "\"");
  Gerador.wCampo(tcStr, "DP05", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(tpAmb), "Identificação do Ambiente");
  Gerador.wCampo(tcStr, "DP06", "xServ", 10, 10, 1, "INUTILIZAR", "Descrição do serviço");
  Gerador.wCampo(tcInt, "DP07", "cUF", 2, 2, 1, cUF, "Código do UF (Unidade da Federação)");
  if (!CodigoUFValido(cUF))
    Gerador.wAlerta("DP07", "cUF", "Código do UF (Unidade da Federação)", kConteudoInvalido);
  // The reduction is stored in the member itself, so after writing, ano holds the two-digit form
  // (2024 becomes 24) and a later call sees 24.
  if (ano > 2000) ano -= 2000;
  Gerador.wCampo(tcInt, "DP08", "ano", 2, 2, 1, ano, "Ano");
  if (cUF == 51) {
    // For state code 51 the writer emits a CNPJ or a CPF tag from the digits, and no CNPJ check or
    // alert is made on this path.
    Gerador.wCampoCNPJCPF("DP09", "DP09", SomenteDigitos(CNPJ));
  } else {
    const std::string cnpj = SomenteDigitos(CNPJ);
    Gerador.wCampo(tcStr, "DP09", "CNPJ", 14, 14, 1, cnpj, "CNPJ(MF)");
    if (!CNPJValido(cnpj)) Gerador.wAlerta("DP09", "CNPJ", "CNPJ(MF)", kConteudoInvalido);
  }
  Gerador.wCampo(tcInt, "DP10", "mod", 2, 2, 1, modelo, "Modelo");
  Gerador.wCampo(tcInt, "DP11", "serie", 1, 3, 1, serie, "Série do Documento Fiscal");
  // The Id keeps only three digits of the series: any series outside 0 to
  // 999 would void numbers of another one.
  if (serie < 0 || serie > 999)
    Gerador.wAlerta("DP11", "serie", "Série do Documento Fiscal",
                    "Série " + std::to_string(serie) + " fora da faixa de 0 a 999; a inutilização não pode ser enviada");
  Gerador.wCampo(tcInt, "DP12", "nNFIni", 1, 9, 1, nNFIni, "Numero inicial");
  Gerador.wCampo(tcInt, "DP13", "nNFFin", 1, 9, 1, nNFFin, "Numero final");
  if (nNFFin < nNFIni)
    Gerador.wAlerta("DP13", "nNFFin", "Numero final", "O numero final não pode ser menor que o inicial");
  // Prepared once here (accents, blanks, line breaks as ";") and written as
  // is, so an "&" is escaped once.
  const std::string just = PrepararTextoXml(Gerador.Opcoes.RetirarEspacos, xJust, Gerador.Opcoes.RetirarAcentos,
                                            true, ";");
  Gerador.wCampo(tcStr, "CP14", "xJust", 15, 255, 1, just, "Justificativa", false);
  Gerador.wGrupo("/infInut");
  // The signature block is written only when a reference URI is set. It copies the indentation
  // option so its text lines up with the request it is appended to.
  if (!signature.URI.empty()) {
    signature.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
    signature.GerarXML();
    Gerador.wTexto(signature.Gerador.ArquivoFormatoXML);
  }
  Gerador.wGrupo("/inutNFe");
  // True only when no alert was raised by this call.
  return Gerador.ListaDeAlertas.empty();
}

// The raw text is kept in Leitor.Arquivo before parsing so the reader's later lookups work against
// it.
bool TinutNFe::LerXMLFromString(const std::string& AXML) {
  Leitor.Arquivo = AXML;
  try {
    const std::string texto = leitura::TextoNormalizado(AXML);
    const std::string_view inf = leitura::PrimeiroElemento(texto, "infInut");
    if (!inf.empty()) {
      XML = AXML;
      leitura::TCampos c{Leitor};
      c.Grupo(inf);
      // The request's own fields are read only when an infInut element exists. Otherwise ID stays
      // as it was and may be filled from the reply below.
      ID = Leitor.rAtributo("Id=").Texto();
      c.Grupo(leitura::PrimeiroElemento(texto, "inutNFe"));
      // The version is looked up on the inutNFe root first and, when absent there, on infInut.
      Versao = Leitor.rAtributo("versao").Texto();
      c.Grupo(inf);
      if (Versao.empty()) Versao = Leitor.rAtributo("versao").Texto();
      tpAmb = c.Ambiente();
      cUF = c.Int("cUF");
      ano = c.Int("ano");
      // State code 51 accepts either a CNPJ or a CPF, the same split the writer makes.
      CNPJ = cUF == 51 ? c.CNPJCPF("CNPJ", "CPF") : c.Str("CNPJ");
      modelo = c.Int("mod");
      serie = c.Int("serie");
      nNFIni = c.Int("nNFIni");
      nNFFin = c.Int("nNFFin");
      xJust = c.Str("xJust");
    }
    const std::string_view assinatura = leitura::PrimeiroElemento(texto, "Signature");
    if (!assinatura.empty()) {
      Leitor.Grupo.assign(assinatura);
      signature.URI = Leitor.rAtributo("URI", "Reference").Texto();
      signature.DigestValue = Leitor.rCampo(tcStr, "DigestValue").Texto();
      signature.SignatureValue = Leitor.rCampo(tcStr, "SignatureValue").Texto();
      signature.X509Certificate = Leitor.rCampo(tcStr, "X509Certificate").Texto();
    }
  } catch (...) {
    // The reply reader below tells the result.
  }
  // The group is emptied so no later read starts inside the signature or infInut slice.
  Leitor.Grupo.clear();

  TRetInutNFe ret;
  ret.Leitor.Arquivo = AXML;
  const bool ok = ret.LerXml();
  // A document holding only the reply has no infInut, so its Id and environment become the
  // request's own.
  if (ID.empty()) {
    ID = ret.Id;
    tpAmb = ret.tpAmb;
  }
  // The reply fields are copied one by one into the member, so RetInutNFe keeps only what this
  // read found.
  RetInutNFe.Id = ret.Id;
  RetInutNFe.tpAmb = ret.tpAmb;
  RetInutNFe.verAplic = ret.verAplic;
  RetInutNFe.cStat = ret.cStat;
  RetInutNFe.xMotivo = ret.xMotivo;
  RetInutNFe.cUF = ret.cUF;
  RetInutNFe.xJust = ret.xJust;
  RetInutNFe.ano = ret.ano;
  RetInutNFe.CNPJ = ret.CNPJ;
  RetInutNFe.Modelo = ret.Modelo;
  RetInutNFe.Serie = ret.Serie;
  RetInutNFe.nNFIni = ret.nNFIni;
  RetInutNFe.nNFFin = ret.nNFFin;
  RetInutNFe.dhRecbto = ret.dhRecbto;
  RetInutNFe.nProt = ret.nProt;
  return ok;
}

// The file is loaded through a separate reader, so this object's Leitor is only touched by the
// string reader.
bool TinutNFe::LerXML(const std::string& CaminhoArquivo) {
  TLeitor arquivo;
  arquivo.CarregarArquivo(CaminhoArquivo);
  return LerXMLFromString(arquivo.Arquivo);
}

// Only the digits of ID are kept, so the "ID" prefix is dropped, e.g. "ID5124..." gives
// "5124...-ped-inu.xml".
std::string TinutNFe::ObterNomeArquivo() const { return SomenteDigitos(ID) + "-ped-inu.xml"; }

}  // namespace vizu
