// The elements of a note that the reader does not take into the document:
// the map of every element it reads, walked once along the text. A note of
// a newer layout (groups the model does not hold yet) is read without them,
// and a note written again from the document loses them; the caller is told
// which.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/fscNFeRComum.h"

namespace vizu::nfer {

namespace {

// One element of the map: its children by name in lower case (the reader
// matches element tags in any case), whether it repeats (its path then
// names the occurrence) and whether its content is taken whole (the
// signature, written again from its values and the fixed template).
struct TNo {
  std::map<std::string, std::unique_ptr<TNo>, std::less<>> filhos;
  std::map<std::string, const TNo*, std::less<>> atalhos;  // children shared with another node
  bool repete = false;
  bool inteiro = false;

  const TNo* Filho(std::string_view nomeMinusculo) const {
    if (auto k = filhos.find(nomeMinusculo); k != filhos.end()) return k->second.get();
    if (auto k = atalhos.find(nomeMinusculo); k != atalhos.end()) return k->second;
    return nullptr;
  }
};

std::string Minusculas(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Fills `pai` from a description: names separated by blanks, "{" ... "}"
// holding the children of the name before, a name ending in "*" repeats,
// one ending in "=" is taken whole.
void Descrever(TNo& pai, std::string_view d) {
  std::vector<TNo*> pilha{&pai};
  TNo* ultimo = nullptr;
  std::size_t i = 0;
  while (i < d.size()) {
    const char c = d[i];
    if (c == ' ' || c == '\n') {
      ++i;
    } else if (c == '{') {
      pilha.push_back(ultimo);
      ++i;
    } else if (c == '}') {
      pilha.pop_back();
      ++i;
    } else {
      std::size_t j = i;
      while (j < d.size() && d[j] != ' ' && d[j] != '\n' && d[j] != '{' && d[j] != '}') ++j;
      std::string_view nome = d.substr(i, j - i);
      bool repete = false, inteiro = false;
      if (nome.ends_with('*')) {
        repete = true;
        nome.remove_suffix(1);
      } else if (nome.ends_with('=')) {
        inteiro = true;
        nome.remove_suffix(1);
      }
      auto& filho = pilha.back()->filhos[Minusculas(nome)];
      if (!filho) filho = std::make_unique<TNo>();
      filho->repete = filho->repete || repete;
      filho->inteiro = filho->inteiro || inteiro;
      ultimo = filho.get();
      i = j;
    }
  }
}

// The elements of every inner ICMS group: the reader takes them from the
// whole ICMS group, whichever inner group holds them.
constexpr std::string_view kCamposICMS =
    "orig CST CSOSN modBC pRedBC vBC pICMS vICMSOp pDif vICMSDif vICMS vBCFCP pFCP vFCP "
    "modBCST pMVAST pRedBCST vBCST pICMSST vICMSST vBCFCPST pFCPST vFCPST UFST pBCOp vBCSTRet "
    "vICMSSTRet vICMSDeson vBCFCPSTRet pFCPSTRet vFCPSTRet pST motDesICMS pCredSN vCredICMSSN "
    "vBCSTDest vICMSSTDest pRedBCEfet vBCEfet pICMSEfet vICMSEfet vICMSSTDeson motDesICMSST "
    "pFCPDif vFCPDif vFCPEfet adRemICMS vICMSMono adRemICMSReten vICMSMonoReten vICMSMonoDif "
    "adRemICMSRet vICMSMonoRet qBCMono qBCMonoReten pRedAdRem motRedAdRem qBCMonoRet "
    "vICMSMonoOp vICMSSubstituto";
constexpr std::string_view kGruposICMS[] = {
    "ICMS00",    "ICMS02",    "ICMS10",    "ICMS15",    "ICMS20",    "ICMS30",    "ICMS40",
    "ICMS51",    "ICMS53",    "ICMS60",    "ICMS61",    "ICMS70",    "ICMS90",    "ICMSPart",
    "ICMSST",    "ICMSSN101", "ICMSSN102", "ICMSSN201", "ICMSSN202", "ICMSSN500", "ICMSSN900"};
constexpr std::string_view kCamposPIS = "CST vBC pPIS vPIS qBCProd vAliqProd";
constexpr std::string_view kCamposCOFINS = "CST vBC pCOFINS vCOFINS qBCProd vAliqProd";
constexpr std::string_view kEndereco =
    "xLgr nro xCpl xBairro cMun xMun UF CEP cPais xPais fone";
constexpr std::string_view kLocal =
    "CNPJ CPF xNome xLgr nro xCpl xBairro cMun xMun UF CEP cPais xPais fone email IE";

std::string DescricaoNFe() {
  std::string icms;
  for (std::string_view g : kGruposICMS) icms.append(g).append("{").append(kCamposICMS).append("} ");
  std::string pis, cofins;
  for (std::string_view g : {"Aliq", "Qtde", "NT", "Outr"}) {
    pis.append("PIS").append(g).append("{").append(kCamposPIS).append("} ");
    cofins.append("COFINS").append(g).append("{").append(kCamposCOFINS).append("} ");
  }
  std::string d;
  d += "infNFe{";
  d += "ide{cUF cNF natOp indPag mod serie nNF dEmi dSaiEnt hSaiEnt dhEmi dhSaiEnt tpNF idDest "
       "cMunFG tpImp tpEmis cDV tpAmb finNFe indFinal indPres indIntermed procEmi verProc dhCont "
       "xJust NFref*{refNFe refNFeSig refNF{cUF AAMM CNPJ mod serie nNF} "
       "refNFP{cUF AAMM CNPJ CPF IE mod serie nNF} refCTe refECF{mod nECF nCOO}}} ";
  d += "emit{CNPJ CPF xNome xFant enderEmit{" + std::string(kEndereco) + "} IE IEST IM CNAE CRT} ";
  d += "avulsa{CNPJ xOrgao matr xAgente fone UF nDAR dEmi vDAR repEmi dPag} ";
  d += "dest{CNPJ CPF idEstrangeiro xNome enderDest{" + std::string(kEndereco) +
       "} indIEDest IE ISUF IM email} ";
  d += "retirada{" + std::string(kLocal) + "} entrega{" + std::string(kLocal) + "} ";
  d += "autXML*{CNPJ CPF} ";
  d += "det*{prod{cProd cEAN cBarra xProd NCM NVE* CEST indEscala CNPJFab cBenef EXTIPI CFOP uCom "
       "qCom vUnCom vProd cEANTrib cBarraTrib uTrib qTrib vUnTrib vFrete vSeg vDesc vOutro indTot "
       "DI*{nDI dDI xLocDesemb UFDesemb dDesemb tpViaTransp vAFRMM tpIntermedio CNPJ CPF UFTerceiro "
       "cExportador adi*{nAdicao nSeqAdic cFabricante vDescDI nDraw}} "
       "detExport*{nDraw exportInd{nRE chNFe qExport}} xPed nItemPed nFCI "
       "rastro*{nLote qLote dFab dVal cAgreg} "
       "veicProd{tpOp chassi cCor xCor pot cilin pesoL pesoB nSerie tpComb nMotor CMT dist anoMod "
       "anoFab tpPint tpVeic espVeic VIN condVeic cMod cCorDENATRAN lota tpRest} "
       "med*{cProdANVISA xMotivoIsencao nLote qLote dFab dVal vPMC} "
       "arma*{tpArma nSerie nCano descr} "
       "comb{cProdANP pMixGN descANP pGLP pGNn pGNi vPart CODIF qTemp UFCons "
       "CIDE{qBCProd vAliqProd vCIDE} encerrante{nBico nBomba nTanque vEncIni vEncFin} pBio "
       "origComb*{indImport cUFOrig pOrig} ICMSComb{vBCICMS vICMS vBCICMSST vICMSST} "
       "ICMSInter{vBCICMSSTDest vICMSSTDest} ICMSCons{vBCICMSSTCons vICMSSTCons UFcons}} "
       "nRECOPI} ";
  d += "imposto{vTotTrib ICMS{" + icms + "} ";
  d += "ICMSUFDest{vBCUFDest vBCFCPUFDest pFCPUFDest pICMSUFDest pICMSInter pICMSInterPart "
       "vFCPUFDest vICMSUFDest vICMSUFRemet} ";
  d += "IPI{clEnq CNPJProd cSelo qSelo cEnq IPITrib{CST vBC qUnid vUnid pIPI vIPI} IPINT{CST}} ";
  d += "II{vBC vDespAdu vII vIOF} ";
  d += "PIS{" + pis + "} PISST{vBC pPIS qBCProd vAliqProd vPIS indSomaPISST} ";
  d += "COFINS{" + cofins + "} COFINSST{vBC pCOFINS qBCProd vAliqProd vCOFINS indSomaCOFINSST} ";
  d += "ISSQN{vBC vAliq vISSQN cMunFG cListServ cSitTrib vDeducao vOutro vDescIncond vDescCond "
       "vISSRet indISS cServico cMun cPais nProcesso indIncentivo}} ";
  d += "impostoDevol{pDevol IPI{vIPIDevol}} infAdProd obsItem{obsCont{xTexto} obsFisco{xTexto}}} ";
  d += "total{ICMSTot{vBC vICMS vICMSDeson vFCPUFDest vICMSUFDest vICMSUFRemet vFCP vBCST vST "
       "vFCPST vFCPSTRet qBCMono vICMSMono qBCMonoReten vICMSMonoReten qBCMonoRet vICMSMonoRet "
       "vProd vFrete vSeg vDesc vII vIPI vIPIDevol vPIS vCOFINS vOutro vNF vTotTrib} "
       "ISSQNtot{vServ vBC vISS vPIS vCOFINS dCompet vDeducao vOutro vDescIncond vDescCond vISSRet "
       "cRegTrib} "
       "retTrib{vRetPIS vRetCOFINS vRetCSLL vBCIRRF vIRRF vBCRetPrev vRetPrev}} ";
  d += "transp{modFrete transporta{CNPJ CPF xNome IE xEnder xMun UF} "
       "retTransp{vServ vBCRet pICMSRet vICMSRet CFOP cMunFG} veicTransp{placa UF RNTC} "
       "reboque*{placa UF RNTC} vagao balsa "
       "vol*{qVol esp marca nVol pesoL pesoB lacres*{nLacre}}} ";
  d += "cobr{fat{nFat vOrig vDesc vLiq} dup*{nDup dVenc vDup}} ";
  // One pag per payment up to 3.10; from 4.00 one pag with a detPag each.
  d += "pag{detPag*{indPag tPag xPag vPag card{tpIntegra CNPJ tBand cAut}} vTroco "
       "indPag tPag xPag vPag card{tpIntegra CNPJ tBand cAut}} ";
  d += "infIntermed{CNPJ idCadIntTran} ";
  d += "infAdic{infAdFisco infCpl obsCont*{xTexto} obsFisco*{xTexto} procRef*{nProc indProc tpAto}} ";
  d += "exporta{UFEmbarq xLocEmbarq UFSaidaPais xLocExporta xLocDespacho} ";
  d += "compra{xNEmp xPed xCont} ";
  d += "cana{safra ref forDia*{qtde} qTotMes qTotAnt qTotGer deduc*{xDed vDed} vFor vTotDed vLiqFor} ";
  d += "infRespTec{CNPJ xContato email fone idCSRT hashCSRT}} ";
  d += "infNFeSupl{qrCode urlChave} Signature=";
  return d;
}

// The roots a note's text may have: the bare NFe, the envelope with the
// protocol (also under its older name), or the batch sent to the authority,
// as other systems save a note (its lot number and sync flag belong to the
// batch, not to the note).
struct TMapa {
  TNo raiz;
  TMapa() {
    auto nfe = std::make_unique<TNo>();
    Descrever(*nfe, DescricaoNFe());
    Descrever(raiz, "nfeProc{protNFe{infProt{tpAmb verAplic chNFe dhRecbto nProt digVal cStat "
                    "xMotivo cMsg xMsg}}} "
                    "procNFe{protNFe{infProt{tpAmb verAplic chNFe dhRecbto nProt digVal cStat "
                    "xMotivo cMsg xMsg}}} "
                    "enviNFe{idLote indSinc}");
    const TNo* pNFe = nfe.get();
    raiz.filhos["nfeproc"]->atalhos["nfe"] = pNFe;
    raiz.filhos["procnfe"]->atalhos["nfe"] = pNFe;
    raiz.filhos["envinfe"]->atalhos["nfe"] = pNFe;
    raiz.filhos["nfe"] = std::move(nfe);
  }
};

const TMapa& Mapa() {
  static const TMapa mapa;
  return mapa;
}

bool Branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// An element open along the walk.
struct TAberto {
  std::string_view nome;
  // Its node in the map; null inside an element not read or read whole,
  // whose content is not looked at.
  const TNo* no = nullptr;
  int ocorrencia = 0;  // of a repeating element, from 1; 0 otherwise
  // Occurrences so far of its repeating children.
  std::vector<std::pair<const TNo*, int>> contagem;
};

std::string Caminho(const std::vector<TAberto>& abertos, std::string_view nome, int ocorrencia) {
  std::string r;
  auto juntar = [&r](std::string_view n, int o) {
    r.append("/").append(n);
    if (o > 0) r.append("[").append(std::to_string(o)).append("]");
  };
  for (const TAberto& a : abertos) juntar(a.nome, a.ocorrencia);
  juntar(nome, ocorrencia);
  return r;
}

}  // namespace

ListaDeTextos ElementosNaoLidos(std::string_view s) {
  ListaDeTextos r;
  const TNo& raiz = Mapa().raiz;
  std::vector<TAberto> abertos;
  std::string minusculo;
  const std::size_t n = s.size();
  std::size_t i = 0;
  // Every step moves i forward; each byte is looked at a bounded number of
  // times, whatever the text holds.
  while (i < n) {
    const std::size_t lt = s.find('<', i);
    if (lt == std::string_view::npos) break;
    i = lt + 1;
    if (i >= n) break;
    const std::string_view resto = s.substr(lt);
    if (resto.starts_with("<![CDATA[")) {
      const std::size_t k = s.find("]]>", lt + 9);
      i = k == std::string_view::npos ? n : k + 3;
      continue;
    }
    if (s[i] == '!' || s[i] == '?') {
      const std::size_t k = s.find('>', i);
      i = k == std::string_view::npos ? n : k + 1;
      continue;
    }
    const bool fechamento = s[i] == '/';
    if (fechamento) ++i;
    const std::size_t ini = i;
    while (i < n && !Branco(s[i]) && s[i] != '>' && s[i] != '/' && s[i] != '<') ++i;
    const std::string_view nome = s.substr(ini, i - ini);
    // The rest of the tag: attribute values may hold ">".
    bool vazio = false;
    while (i < n && s[i] != '<') {
      const char c = s[i];
      if (c == '"' || c == '\'') {
        const std::size_t k = s.find(c, i + 1);
        i = k == std::string_view::npos ? n : k + 1;
      } else if (c == '>') {
        vazio = i > ini && s[i - 1] == '/';
        ++i;
        break;
      } else {
        ++i;
      }
    }
    if (nome.empty()) continue;
    if (fechamento) {
      // A closing tag that closes nothing open is passed over.
      if (!abertos.empty() && abertos.back().nome == nome) abertos.pop_back();
      continue;
    }

    TAberto novo;
    novo.nome = nome;
    const TNo* pai = abertos.empty() ? &raiz : abertos.back().no;
    if (pai != nullptr && !pai->inteiro) {
      minusculo.assign(nome);
      for (char& c : minusculo)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      novo.no = pai->Filho(minusculo);
      if (novo.no != nullptr && novo.no->repete && !abertos.empty()) {
        auto& contagem = abertos.back().contagem;
        std::size_t k = 0;
        while (k < contagem.size() && contagem[k].first != novo.no) ++k;
        if (k == contagem.size()) contagem.emplace_back(novo.no, 0);
        novo.ocorrencia = ++contagem[k].second;
      }
      if (novo.no == nullptr) r.push_back(Caminho(abertos, nome, 0));
    }
    if (novo.no != nullptr && novo.no->inteiro) novo.no = nullptr;
    if (!vazio) abertos.push_back(std::move(novo));
  }
  return r;
}

}  // namespace vizu::nfer
