// Reading of the infNFe attributes, the identification, its referenced
// documents, the parties, the places and the authorised downloaders.
#include <string>

#include "document/fscNFe.h"
#include "document/fscNFeR.h"
#include "document/fscNFeRComum.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "foundation/fiscal/fscTimeZone.h"

namespace vizu {

namespace {

// True when any character is an ASCII digit; an empty text gives false, so an Id that is absent or
// holds no digit counts as missing.
bool TemDigito(const std::string& s) {
  for (char c : s)
    if (c >= '0' && c <= '9') return true;
  return false;
}

}  // namespace

// Must run before every other group, since NFe.infNFe.Versao decides which elements LerIde,
// LerProd and LerDest read, and infNFe.ID feeds the key-derived code in LerIde.
void TNFeR::LerAtributosInfNFe() {
  // The attributes are those of the start tag of infNFe: searched in the
  // whole text, a missing one would be taken from a later element (the Id of
  // the protocol's infProt, the versao of protNFe).
  const std::size_t abre = nfer::BuscarAbertura(Leitor.Arquivo, "infNFe");
  // The group spans from the start of the text through the '>' that ends the infNFe start tag, so
  // the protocol and every later element lie outside it.
  const std::size_t fecha =
      abre == std::string::npos ? std::string::npos : Leitor.Arquivo.find('>', abre);
  // Without an infNFe start tag, or without its closing '>', the group is empty; both lookups then
  // fail and the Id exception is thrown.
  if (fecha == std::string::npos)
    Leitor.AtribuirGrupo("");
  else
    Leitor.AtribuirGrupo(std::string_view(Leitor.Arquivo).substr(0, fecha + 1));

  NFe.infNFe.ID = Leitor.rAtributo("Id=", "infNFe").Texto();
  // ID is stored before the check, so a failing read still leaves whatever was found there.
  if (!TemDigito(NFe.infNFe.ID)) throw EVIZuException("Não encontrei o atributo: Id");

  const std::string versao = Leitor.rAtributo("versao=", "infNFe").Texto();
  // -1 marks a versao that is missing or not a number; the value itself is then parsed a second
  // time by DecimalDeTexto.
  if (DecimalDeTextoOuPadrao(versao, -1) == -1)
    throw EVIZuException("Não encontrei o atributo: versao");
  NFe.infNFe.Versao = DecimalDeTexto(versao);
}

void TNFeR::LerIde() {
  if (!Extrai(1, "ide")) return;
  TIde& ide = NFe.Ide;
  const double versao = NFe.infNFe.Versao;

  ide.cUF = Int("cUF");
  // A read note keeps its key when written again: an absent code is the
  // one of the key read, and a zero code stays zeros instead of becoming a
  // new random code.
  ide.cNF = Int("cNF");
  // Example: an absent cNF reads as 0, so the code is taken from the key in ID; if that still
  // gives 0 or less, the read-zero marker is stored instead.
  if (ide.cNF == 0) ide.cNF = CodigoNumericoDaChave(NFe.infNFe.ID);
  if (ide.cNF <= 0) ide.cNF = kCodigoNumericoLidoZero;
  ide.natOp = Str("natOp");
  ide.indPag = Enum(TextoParaIndicadorPagamento, "indPag");
  ide.modelo = Int("mod");
  ide.serie = Int("serie");
  ide.nNF = Int("nNF");
  // Before 3.00 the date and time come in separate elements with no offset; clearing the offsets
  // keeps none from an earlier reading.
  if (versao < 3) {
    ide.dEmi = Data(tcDat, "dEmi");
    ide.dSaiEnt = Data(tcDat, "dSaiEnt");
    ide.hSaiEnt = Data(tcHor, "hSaiEnt");
    ide.dEmiFuso.clear();
    ide.dSaiEntFuso.clear();
  } else {
    // The clock time is kept as read, and the offset beside it.
    ide.dEmi = Data(tcDatHor, "dhEmi");
    // Data keeps only the clock time, so the offset is taken from the raw element text that Esp
    // returns.
    ide.dEmiFuso = FusoDoTexto(Esp("dhEmi"));
    ide.dSaiEnt = Data(tcDatHor, "dhSaiEnt");
    ide.dSaiEntFuso = FusoDoTexto(Esp("dhSaiEnt"));
  }
  ide.tpNF = Enum(TextoParaTipoNFe, "tpNF");
  // Fields gated by version are not touched at older versions and keep the values they already
  // had.
  if (versao >= 3) ide.idDest = Enum(TextoParaDestinoOperacao, "idDest");
  ide.cMunFG = Int("cMunFG");
  ide.tpImp = Enum(TextoParaTipoImpressao, "tpImp");
  ide.tpEmis = Enum(TextoParaTipoEmissao, "tpEmis");
  ide.cDV = Int("cDV");
  ide.tpAmb = Enum(TextoParaTipoAmbiente, "tpAmb");
  ide.finNFe = Enum(TextoParaFinalidadeNFe, "finNFe");
  if (versao >= 3) {
    ide.indFinal = Enum(TextoParaConsumidorFinal, "indFinal");
    ide.indPres = Enum(TextoParaPresencaComprador, "indPres");
  }
  if (versao >= 4) ide.indIntermed = Enum(TextoParaIndIntermed, "indIntermed");
  ide.procEmi = Enum(TextoParaProcessoEmissao, "procEmi");
  ide.verProc = Str("verProc");
  ide.dhCont = Data(tcDatHor, "dhCont");
  ide.dhContFuso = FusoDoTexto(Esp("dhCont"));
  ide.xJust = Str("xJust");

  LerNFref();
}

void TNFeR::LerNFref() {
  // Emptied first, so reading the same document twice does not duplicate references.
  NFe.Ide.NFref.Clear();
  for (int i = 1; Extrai(2, "NFref", i); ++i) {
    TNFrefCollectionItem& ref = *NFe.Ide.NFref.New();
    // Every field is read from the whole NFref group, whatever inner group
    // holds it.
    ref.refNFe = Esp("refNFe");
    ref.refNFeSig = Esp("refNFeSig");
    // A refNF group whose trimmed text is empty counts as absent, and those fields then keep their
    // previous values.
    if (!Aparar(Esp("refNF")).empty()) {
      ref.RefNF.cUF = Int("cUF");
      ref.RefNF.AAMM = Esp("AAMM");
      ref.RefNF.CNPJ = Esp("CNPJ");
      ref.RefNF.modelo = Int("mod");
      ref.RefNF.serie = Int("serie");
      ref.RefNF.nNF = Int("nNF");
    }
    if (!Aparar(Esp("refNFP")).empty()) {
      ref.RefNFP.cUF = Int("cUF");
      ref.RefNFP.AAMM = Esp("AAMM");
      ref.RefNFP.CNPJCPF = Leitor.rCampoCNPJCPF();
      ref.RefNFP.IE = Esp("IE");
      ref.RefNFP.modelo = std::to_string(Int("mod"));
      ref.RefNFP.serie = Int("serie");
      ref.RefNFP.nNF = Int("nNF");
    }
    ref.refCTe = Esp("refCTe");
    // mod is also read here for every reference, refNF and refNFP included; the conversion's
    // success flag is ignored.
    ref.RefECF.modelo = Enum(TextoParaECFModRef, "mod");
    ref.RefECF.nECF = Str("nECF");
    ref.RefECF.nCOO = Str("nCOO");
  }
}

// The elements of enderEmit and enderDest; a missing country is Brazil.
void TNFeR::LerEndereco(TEnderecoNFe& e) {
  e.xLgr = Str("xLgr");
  e.nro = Str("nro");
  e.xCpl = Str("xCpl");
  e.xBairro = Str("xBairro");
  e.cMun = Int("cMun");
  e.xMun = Str("xMun");
  e.UF = Str("UF");
  e.CEP = Int("CEP");
  e.cPais = Int("cPais");
  if (e.cPais == 0) e.cPais = 1058;
  e.xPais = Str("xPais");
  if (e.xPais.empty()) e.xPais = "BRASIL";
  e.fone = Str("fone");
}

void TNFeR::LerEmit() {
  if (!Extrai(1, "emit")) return;
  TEmit& emit = NFe.Emit;
  emit.CNPJCPF = Leitor.rCampoCNPJCPF();
  emit.xNome = Str("xNome");
  emit.xFant = Str("xFant");
  emit.IE = Str("IE");
  emit.IEST = Str("IEST");
  emit.IM = Str("IM");
  emit.CNAE = Str("CNAE");
  emit.CRT = Enum(TextoParaCRT, "CRT");

  // The address is read only when emit is found again and enderEmit is inside it; otherwise
  // EnderEmit keeps its previous values.
  if (Extrai(1, "emit") && Extrai(2, "enderEmit")) LerEndereco(emit.EnderEmit);
}

void TNFeR::LerAvulsa() {
  if (!Extrai(1, "avulsa")) return;
  TAvulsa& a = NFe.Avulsa;
  a.CNPJ = Str("CNPJ");
  a.xOrgao = Str("xOrgao");
  a.matr = Str("matr");
  a.xAgente = Str("xAgente");
  a.fone = Str("fone");
  a.UF = Str("UF");
  a.nDAR = Str("nDAR");
  a.dEmi = Data(tcDat, "dEmi");
  a.vDAR = Moeda(tcDe2, "vDAR");
  a.repEmi = Str("repEmi");
  a.dPag = Data(tcDat, "dPag");
}

void TNFeR::LerDest() {
  TDest& dest = NFe.Dest;
  // Without dest, only indIEDest changes, to non-contributor; every other field of Dest stays as
  // it was.
  if (!Extrai(1, "dest")) {
    dest.indIEDest = inNaoContribuinte;
    return;
  }
  const double versao = NFe.infNFe.Versao;
  dest.CNPJCPF = Leitor.rCampoCNPJCPF();
  if (versao >= 3) dest.idEstrangeiro = Str("idEstrangeiro");
  dest.xNome = Str("xNome");
  if (versao >= 3) dest.indIEDest = Enum(TextoParaIndIEDest, "indIEDest");
  dest.IE = Str("IE");
  dest.ISUF = Str("ISUF");
  if (versao >= 3) dest.IM = Str("IM");
  dest.Email = Str("email");

  // Same pattern as emit: EnderDest changes only when enderDest is found inside dest.
  if (Extrai(1, "dest") && Extrai(2, "enderDest")) LerEndereco(dest.EnderDest);
}

void TNFeR::LerLocais() {
  // Shared by both places; unlike LerEndereco, it gives a missing country no default, so an absent
  // cPais reads as 0.
  auto ler = [this](TLocalNFe& l) {
    l.CNPJCPF = Leitor.rCampoCNPJCPF();
    l.xNome = Str("xNome");
    l.xLgr = Str("xLgr");
    l.nro = Str("nro");
    l.xCpl = Str("xCpl");
    l.xBairro = Str("xBairro");
    l.cMun = Int("cMun");
    l.xMun = Str("xMun");
    l.UF = Str("UF");
    l.CEP = Int("CEP");
    l.cPais = Int("cPais");
    l.xPais = Str("xPais");
    l.fone = Str("fone");
    l.Email = Str("email");
    l.IE = Str("IE");
  };
  // A place whose group is missing is left untouched.
  if (Extrai(1, "retirada")) ler(NFe.Retirada);
  if (Extrai(1, "entrega")) ler(NFe.Entrega);
}

void TNFeR::LerAutXML() {
  NFe.autXML.Clear();
  // Occurrences are taken from 1 upward, and the loop stops at the first index not found.
  for (int i = 1; Extrai(1, "autXML", i); ++i) NFe.autXML.New()->CNPJCPF = Leitor.rCampoCNPJCPF();
}

}  // namespace vizu
