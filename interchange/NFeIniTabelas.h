// The keys of every NF-e INI section, each bound once to its model field:
// the import reads and the export writes through these same tables, in the
// export's order of keys. Presence tests, list ends and the conditions on
// writing a section live with the import and export themselves.
#pragma once

#include "interchange/NFeIniCampos.h"

namespace vizu::ini {

// ---- Header and parties (root TNFe unless said) ------------------------------------------

inline constexpr TChaveIni kInfNFe[] = {
    {"ID", "", "", kNaoLer, "infNFe.ID"},
    {"versao", "", "", 0, "infNFe.Versao", "Versao"},
};

// Root TIde.
inline constexpr TChaveIni kIde[] = {
    {"cUF", "", "", kNaoLer},
    {"cNF", "Codigo", "0"},
    {"natOp", "NaturezaOperacao"},
    {"indPag", "FormaPag", "0"},
    {"mod", "Modelo", "65", 0, "modelo", "Modelo"},
    {"Serie", "", "1", 0, "serie"},
    {"nNF", "Numero", "0"},
    {"dhEmi", "dEmi|Emissao", "0", kDataHora, "dEmi"},
    {"dhSaiEnt", "dSaiEnt|Saida", "0", kDataHora, "dSaiEnt"},
    {"hSaiEnt", "", "0", kDataHora | kNaoEscrever},
    {"tpNF", "Tipo", "1"},
    {"idDest", "", "1"},
    {"cMunFG", "", "0"},
    {"tpAmb"},
    {"tpImp", "", "1"},
    {"tpEmis", "", "", 0, "", "tpemis"},
    {"finNFe", "Finalidade", "0"},
    {"indFinal", "", "0"},
    {"indPres", "", "0"},
    {"indIntermed"},
    {"procEmi", "", "0"},
    {"verProc", "", "VIZuNFe"},
    {"dhCont", "", "0", kData},
    {"xJust"},
};

// Root one entry of Ide.NFref, one table per kind of reference.
inline constexpr TChaveIni kRefNFe[] = {{"refNFe"}, {"refNFeSig"}};
// Six keys bound to a referenced paper note; the mod row writes under "Modelo", while kRefECF
// writes under "modelo", so the export's spelling differs between these kinds of reference.
inline constexpr TChaveIni kRefNF[] = {
    {"cUF"}, {"AAMM"}, {"CNPJ"}, {"mod", "Modelo", "", 0, "RefNF.modelo", "Modelo"}, {"Serie", "", "", 0, "RefNF.serie"},
    {"nNF"},
};
// A producer's note is referenced by CNPJ or by CPF: the row takes CPF and CNPJCPF as other names
// for the key and binds all of them to the single field RefNFP.CNPJCPF.
inline constexpr TChaveIni kRefNFP[] = {
    {"cUF"},
    {"AAMM"},
    {"CNPJ", "CPF|CNPJCPF", "", 0, "RefNFP.CNPJCPF"},
    {"IE"},
    {"mod", "Modelo", "", 0, "RefNFP.modelo", "Modelo"},
    {"Serie", "", "", 0, "RefNFP.serie"},
    {"nNF"},
};
// A referenced CT-e is one key only; its row binds refCTe under its own name in both directions.
inline constexpr TChaveIni kRefCTe[] = {{"refCTe"}};
// The mod row lists two other names in its second slot, separated by "|", and the order of that
// list matters here.
inline constexpr TChaveIni kRefECF[] = {
    // The export writes the model under "modelo"; the import takes that name
    // last, so that what was written reads back.
    {"mod", "ModECF|modelo", "", 0, "RefECF.modelo", "modelo"}, {"nECF"}, {"nCOO"}};

// Root TEmit.
inline constexpr TChaveIni kEmit[] = {
    {"CNPJ", "CNPJCPF|CPF", "", 0, "CNPJCPF", "CNPJCPF"},
    {"xNome", "Razao"},
    {"xFant", "Fantasia"},
    {"IE"},
    {"IEST"},
    {"IM"},
    {"CNAE"},
    {"CRT", "", "3"},
};

// Root the address of the issuer or of the recipient.
inline constexpr TChaveIni kEndereco[] = {
    {"xLgr", "Logradouro"},
    {"nro", "Numero", "", kSePreenchido},
    {"xCpl", "Complemento", "", kSePreenchido},
    {"xBairro", "Bairro"},
    {"cMun", "CidadeCod", "0"},
    {"xMun", "Cidade"},
    {"UF"},
    {"CEP", "", "0"},
    {"cPais", "PaisCod", "1058"},
    {"xPais", "Pais", "BRASIL"},
    {"Fone", "", "", 0, "fone"},
};

// Root TAvulsa.
inline constexpr TChaveIni kAvulsa[] = {
    {"CNPJ"},  {"xOrgao"}, {"matr"},          {"xAgente"}, {"fone"},          {"UF"},
    {"nDAR"},  {"dEmi", "", "0", kData},      {"vDAR"},    {"repEmi"},        {"dPag", "", "0", kData},
};

// Root TDest (its address through kEndereco).
inline constexpr TChaveIni kDest[] = {
    {"idEstrangeiro"},
    {"CNPJ", "CNPJCPF|CPF", "", 0, "CNPJCPF", "CNPJCPF"},
    {"xNome", "NomeRazao"},
    {"indIEDest", "", "1"},
    {"IE"},
    {"ISUF"},
    {"IM", "", "", kNaoLer},
    {"Email"},
};

// Root the pick-up or delivery place.
inline constexpr TChaveIni kLocal[] = {
    {"CNPJ", "CPF|CNPJCPF", "", 0, "CNPJCPF", "CNPJCPF"},
    {"xNome", "", "", kNaoEscrever},
    {"xLgr"},
    {"nro"},
    {"xCpl"},
    {"xBairro"},
    {"cMun", "", "0"},
    {"xMun"},
    {"UF"},
    {"CEP", "", "0", kNaoEscrever},
    {"cPais", "PaisCod", "1058", kNaoEscrever},
    {"xPais", "Pais", "BRASIL", kNaoEscrever},
    {"Fone", "", "", kNaoEscrever, "fone"},
    {"Email", "", "", kNaoEscrever},
    {"IE", "", "", kNaoEscrever},
};

// Root one entry of autXML.
inline constexpr TChaveIni kAutXML[] = {{"CNPJ", "CPF|CNPJCPF", "FIM", 0, "CNPJCPF", "CNPJCPF"}};

// ---- Item (root TDetCollectionItem unless said) -------------------------------------------

inline constexpr TChaveIni kProduto[] = {
    {"nItem", "", "", kNaoLer},
    {"infAdProd", "", "", 0, "infAdProd"},
    {"cProd", "Codigo"},
    {"cEAN", "EAN", "", kSePreenchido},
    {"cBarra"},
    {"xProd", "Descricao"},
    {"NCM"},
    {"CEST"},
    {"indEscala"},
    {"CNPJFab"},
    {"cBenef"},
    {"EXTIPI"},
    {"CFOP"},
    {"uCom", "Unidade"},
    {"qCom", "Quantidade"},
    {"vUnCom", "ValorUnitario"},
    {"vProd", "ValorTotal"},
    {"cEANTrib", "", "", kSePreenchido},
    {"cBarraTrib"},
    {"uTrib", "", "@Prod.uCom"},
    {"qTrib", "", "@Prod.qCom"},
    {"vUnTrib", "", "@Prod.vUnCom"},
    {"vFrete"},
    {"vSeg"},
    {"vDesc", "ValorDesconto"},
    {"vOutro"},
    {"indTot", "", "1", 0, "Prod.IndTot", "IndTot"},
    {"xPed"},
    {"nItemPed"},
    {"nFCI"},
    {"nRECOPI"},
    {"pDevol", "", "", 0, "pDevol"},
    {"vIPIDevol", "", "", 0, "vIPIDevol"},
    {"vTotTrib", "", "", 0, "Imposto.vTotTrib"},
};

// One key per NVE entry, so each entry of the list binds just its code.
inline constexpr TChaveIni kNVE[] = {{"NVE"}};
// Unlike kMed, whose dFab and dVal carry kData, the batch dates here carry kDataHora. Changing
// either flag changes how both tables treat their dates.
inline constexpr TChaveIni kRastro[] = {
    {"nLote"}, {"qLote"}, {"dFab", "", "0", kDataHora}, {"dVal", "", "0", kDataHora}, {"cAgreg"}};
// The first row is the only one in kDI flagged kApelidoPrimeiro. Every other row here keeps flag 0
// or adds only kData on its dates.
inline constexpr TChaveIni kDI[] = {
    {"nDi", "NumeroDI", "", kApelidoPrimeiro},
    {"dDi", "DataRegistroDI", "0", kData},
    {"xLocDesemb", "LocalDesembaraco"},
    {"UFDesemb", "UFDesembaraco"},
    {"dDesemb", "DataDesembaraco", "0", kData},
    {"cExportador", "CodigoExportador"},
    {"tpViaTransp"},
    {"vAFRMM"},
    {"tpIntermedio"},
    {"CNPJ"},
    {"UFTerceiro"},
};
// nAdicao is the one row of the addition flagged kEstrito; the rest bind their key, and some an
// older name, with no flags.
inline constexpr TChaveIni kAdi[] = {
    {"nAdicao", "NumeroAdicao", "", kEstrito},
    {"nSeqAdi"},
    {"cFabricante", "CodigoFabricante"},
    {"vDescDI", "DescontoADI"},
    {"nDraw"},
};
// As in kRefECF, the last slot names the key the export writes, so nRE is written under the
// spelling "nRe" while the first slot keeps "nRE".
inline constexpr TChaveIni kDetExport[] = {{"nDraw"}, {"nRE", "", "", 0, "", "nRe"}, {"chNFe"}, {"qExport"}};
// The item's returned share and its IPI, two keys that kProduto also binds through its own pDevol
// and vIPIDevol rows with paths.
inline constexpr TChaveIni kImpostoDevol[] = {{"pDevol"}, {"vIPIDevol"}};

// Root TveicProd.
inline constexpr TChaveIni kVeiculo[] = {
    {"tpOP", "", "0"},  {"Chassi", "", "", 0, "chassi"}, {"cCor"},        {"xCor"},
    {"pot"},            {"Cilin", "CM3"},               {"pesoL"},       {"pesoB"},
    {"nSerie"},         {"tpComb"},                     {"nMotor"},      {"CMT", "CMKG"},
    {"dist"},           {"anoMod", "", "0"},            {"anoFab", "", "0"}, {"tpPint"},
    {"tpVeic", "", "0"}, {"espVeic", "", "0"},           {"VIN"},         {"condVeic", "", "1"},
    {"cMod"},           {"cCorDENATRAN"},               {"lota", "", "0"}, {"tpRest", "", "0"},
};

// Medicine batch keys; its two dates carry kData, not the kDataHora of kRastro.
inline constexpr TChaveIni kMed[] = {
    {"cProdANVISA"}, {"xMotivoIsencao"}, {"nLote"}, {"qLote"}, {"dFab", "", "0", kData}, {"dVal", "", "0", kData},
    {"vPMC"},
};
// tpArma alone carries "0" in the third slot; the serial, barrel and description keys bind by name
// only.
inline constexpr TChaveIni kArma[] = {{"tpArma", "", "0"}, {"nSerie"}, {"nCano"}, {"descr"}};

// Root TComb.
inline constexpr TChaveIni kComb[] = {
    {"cProdANP", "", "0"}, {"pMixGN"}, {"descANP"}, {"pGLP"},  {"pGNn"}, {"pGNi"},
    {"vPart"},             {"CODIF"},  {"qTemp"},   {"UFCons", "", "", 0, "UFcons"}, {"pBio"},
};
// Both indImport and cUFOrig carry "0" in the third slot; pOrig has nothing there.
inline constexpr TChaveIni kOrigComb[] = {{"indImport", "", "0"}, {"cUFOrig", "", "0"}, {"pOrig"}};
// The INI key is spelled qBCprod while the bound field path is CIDE.qBCProd. The case differs
// between the two slots, and both must stay as written.
inline constexpr TChaveIni kCIDE[] = {{"qBCprod", "", "", 0, "CIDE.qBCProd"}, {"vAliqProd"}, {"vCIDE"}};
// Five pump-reading keys, each bound by name with no flags.
inline constexpr TChaveIni kEncerrante[] = {{"nBico"}, {"nBomba"}, {"nTanque"}, {"vEncIni"}, {"vEncFin"}};
// The fuel's ICMS bases and values, in the order the export writes them.
inline constexpr TChaveIni kICMSComb[] = {{"vBCICMS"}, {"vICMS"}, {"vBCICMSST"}, {"vICMSST"}};
// The interstate ST base and value for the destination, two keys bound by name.
inline constexpr TChaveIni kICMSInter[] = {{"vBCICMSSTDest"}, {"vICMSSTDest"}};
// UFCons binds through the path ICMSCons.UFcons, with a lower-case c, as kComb's UFCons binds to
// UFcons.
inline constexpr TChaveIni kICMSCons[] = {
    {"vBCICMSSTCons"}, {"vICMSSTCons"}, {"UFCons", "", "", 0, "ICMSCons.UFcons"}};

// Root TICMS.
inline constexpr TChaveIni kICMS[] = {
    {"orig", "Origem", "0"},
    {"CST", "", "00"},
    {"CSOSN"},
    {"modBC", "Modalidade", "0"},
    {"pRedBC", "PercentualReducao"},
    {"vBC", "ValorBase"},
    {"pICMS", "Aliquota"},
    {"vICMS", "Valor"},
    {"vBCFCP", "ValorBaseFCP"},
    {"pFCP", "PercentualFCP"},
    {"vFCP", "ValorFCP"},
    {"modBCST", "ModalidadeST", "0"},
    {"pMVAST", "PercentualMargemST"},
    {"pRedBCST", "PercentualReducaoST"},
    {"vBCST", "ValorBaseST"},
    {"pICMSST", "AliquotaST"},
    {"vICMSST", "ValorST"},
    {"vBCFCPST", "ValorBaseFCPST"},
    {"pFCPST", "PercentualFCPST"},
    {"vFCPST", "ValorFCPST"},
    {"UFST"},
    {"pBCOp"},
    {"vBCSTRet"},
    {"pST"},
    {"vICMSSTRet"},
    {"vBCFCPSTRet", "ValorBaseFCPSTRes"},
    {"pFCPSTRet", "PercentualFCPSTRet"},
    {"vFCPSTRet", "ValorFCPSTRet"},
    {"motDesICMS", "", "0"},
    {"pCredSN"},
    {"vCredICMSSN"},
    {"vBCSTDest"},
    {"vICMSSTDest"},
    {"vICMSDeson"},
    {"vICMSOp"},
    {"pDif"},
    {"vICMSDif"},
    {"pRedBCEfet"},
    {"vBCEfet"},
    {"pICMSEfet"},
    {"vICMSEfet"},
    {"vICMSSubstituto"},
    {"vICMSSTDeson"},
    {"motDesICMSST", "", "0"},
    {"pFCPDif"},
    {"vFCPDif"},
    {"vFCPEfet"},
    {"adRemICMS"},
    {"vICMSMono"},
    {"adRemICMSReten"},
    {"vICMSMonoReten"},
    {"vICMSMonoDif"},
    {"adRemICMSRet"},
    {"vICMSMonoRet"},
    {"qBCMono"},
    {"qBCMonoReten"},
    {"pRedAdRem"},
    {"motRedAdRem", "", "0"},
    {"qBCMonoRet"},
    {"vICMSMonoOp"},
};

// Root TICMSUFDest.
inline constexpr TChaveIni kICMSUFDest[] = {
    {"vBCUFDest"},   {"vBCFCPUFDest"}, {"pICMSUFDest"}, {"pICMSInter"}, {"pICMSInterPart"},
    {"vICMSUFDest"}, {"vICMSUFRemet"}, {"pFCPUFDest"},  {"vFCPUFDest"},
};

// Root TIPI.
inline constexpr TChaveIni kIPI[] = {
    {"CST"},
    {"cEnq", "CodigoEnquadramento"},
    {"clEnq", "ClasseEnquadramento"},
    {"CNPJProd", "CNPJProdutor"},
    {"cSelo", "CodigoSeloIPI"},
    {"qSelo", "QuantidadeSelos"},
    {"vBC", "ValorBase"},
    {"qUnid", "Quantidade"},
    {"vUnid", "ValorUnidade"},
    {"pIPI", "Aliquota"},
    {"vIPI", "Valor"},
};

// Root TII.
inline constexpr TChaveIni kII[] = {
    {"vBC", "ValorBase", "", 0, "vBc", "vBc"},
    {"vDespAdu", "ValorDespAduaneiras"},
    {"vII", "ValorII"},
    {"vIOF", "ValorIOF"},
};

// Root TPIS and TCOFINS.
inline constexpr TChaveIni kPIS[] = {
    {"CST"}, {"vBC", "ValorBase"}, {"pPIS", "Aliquota"}, {"qBCProd", "Quantidade"}, {"vAliqProd", "ValorAliquota"},
    {"vPIS", "Valor"},
};
// Same shape and order as kPIS, with pCOFINS and vCOFINS in place of the PIS keys and the same
// older names in the second slot.
inline constexpr TChaveIni kCOFINS[] = {
    {"CST"}, {"vBC", "ValorBase"}, {"pCOFINS", "Aliquota"}, {"qBCProd", "Quantidade"},
    {"vAliqProd", "ValorAliquota"}, {"vCOFINS", "Valor"},
};

// Root TPISST and TCOFINSST.
inline constexpr TChaveIni kPISST[] = {
    {"vBC", "ValorBase", "", 0, "vBc", "vBc"},
    {"pPis", "AliquotaPerc"},
    {"qBCProd", "Quantidade"},
    {"vAliqProd", "AliquotaValor"},
    {"vPIS", "ValorPISST"},
    {"indSomaPISST"},
};
// The ST COFINS keys: the older names mirror kPISST's (AliquotaPerc, AliquotaValor), with
// ValorCOFINSST for the value.
inline constexpr TChaveIni kCOFINSST[] = {
    {"vBC", "ValorBase"},       {"pCOFINS", "AliquotaPerc"},  {"qBCProd", "Quantidade"},
    {"vAliqProd", "AliquotaValor"}, {"vCOFINS", "ValorCOFINSST"}, {"indSomaCOFINSST"},
};

// Root TISSQN.
inline constexpr TChaveIni kISSQN[] = {
    {"vBC", "ValorBase", "", kApelidoPrimeiro},
    {"vAliq", "Aliquota"},
    {"vISSQN", "ValorISSQN"},
    {"cMunFG", "MunicipioFatoGerador", "", kEstrito},
    {"cListServ", "CodigoServico"},
    {"cSitTrib"},
    {"vDeducao", "ValorDeducao"},
    {"vOutro", "ValorOutro"},
    {"vDescIncond", "ValorDescontoIncondicional"},
    {"vDescCond", "vDescontoCondicional"},
    {"vISSRet", "ValorISSRetido"},
    {"indISS"},
    {"cServico"},
    {"cMun", "", "0"},
    {"cPais", "", "1058"},
    {"nProcesso"},
    {"indIncentivo"},
};

// Root the item's obsCont or obsFisco, and the note's observation entries.
inline constexpr TChaveIni kObsItem[] = {{"xCampo"}, {"xTexto"}};
// Unlike kObsItem, these rows also accept Campo and Texto as other names for the same two keys.
inline constexpr TChaveIni kObs[] = {{"xCampo", "Campo"}, {"xTexto", "Texto"}};

// ---- Totals, transport, billing and closing -----------------------------------------------

// Root TICMSTot.
inline constexpr TChaveIni kTotal[] = {
    {"vBC", "BaseICMS"},
    {"vICMS", "ValorICMS"},
    {"vICMSDeson"},
    {"vFCP", "ValorFCP"},
    {"vICMSUFDest"},
    {"vICMSUFRemet"},
    {"vFCPUFDest"},
    {"vBCST", "BaseICMSSubstituicao"},
    {"vST", "ValorICMSSubstituicao"},
    {"vFCPST", "ValorFCPST"},
    {"vFCPSTRet", "ValorFCPSTRet"},
    {"qBCMono"},
    {"vICMSMono"},
    {"qBCMonoReten"},
    {"vICMSMonoReten"},
    {"qBCMonoRet"},
    {"vICMSMonoRet"},
    {"vProd", "ValorProduto"},
    {"vFrete", "ValorFrete"},
    {"vSeg", "ValorSeguro"},
    {"vDesc", "ValorDesconto"},
    {"vII", "ValorII"},
    {"vIPI", "ValorIPI"},
    {"vIPIDevol", "ValorIPIDevol"},
    {"vPIS", "ValorPIS"},
    {"vCOFINS", "ValorCOFINS"},
    {"vOutro", "ValorOutrasDespesas"},
    {"vNF", "ValorNota"},
    {"vTotTrib"},
};

// Root TISSQNtot.
inline constexpr TChaveIni kISSQNtot[] = {
    {"vServ", "ValorServicos"}, {"vBC", "ValorBaseISS"}, {"vISS", "ValorISSQN"}, {"vPIS", "ValorPISISS"},
    {"vCOFINS", "ValorCONFINSISS"}, {"dCompet", "", "0", kDataHora}, {"vDeducao"}, {"vOutro"},
    {"vDescIncond"}, {"vDescCond"}, {"vISSRet"}, {"cRegTrib", "", "1"},
};

// Root TretTrib.
inline constexpr TChaveIni kRetTrib[] = {
    {"vRetPIS"}, {"vRetCOFINS"}, {"vRetCSLL"}, {"vBCIRRF"}, {"vIRRF"}, {"vBCRetPrev"}, {"vRetPrev"}};

// Root TTransp.
inline constexpr TChaveIni kTransp[] = {
    {"modFrete", "FretePorConta", "0"},
    {"CNPJCPF", "", "", 0, "Transporta.CNPJCPF"},
    {"xNome", "NomeRazao", "", 0, "Transporta.xNome"},
    {"IE", "", "", 0, "Transporta.IE"},
    {"xEnder", "Endereco", "", 0, "Transporta.xEnder"},
    {"xMun", "Cidade", "", 0, "Transporta.xMun"},
    {"UF", "", "", 0, "Transporta.UF"},
    {"vServ", "ValorServico", "", 0, "retTransp.vServ"},
    {"vBCRet", "ValorBase", "", 0, "retTransp.vBCRet"},
    {"pICMSRet", "Aliquota", "", 0, "retTransp.pICMSRet"},
    {"vICMSRet", "Valor", "", 0, "retTransp.vICMSRet"},
    {"CFOP", "", "", 0, "retTransp.CFOP"},
    {"cMunFG", "CidadeCod", "0", 0, "retTransp.cMunFG"},
    {"Placa", "", "", 0, "veicTransp.placa"},
    {"UFPlaca", "", "", 0, "veicTransp.UF"},
    {"RNTC", "", "", 0, "veicTransp.RNTC"},
    {"vagao"},
    {"balsa"},
};

// Trailer keys are spelled placa and UF here, while kTransp's vehicle keys are Placa and UFPlaca.
// The two tables are not interchangeable.
inline constexpr TChaveIni kReboque[] = {{"placa"}, {"UF"}, {"RNTC"}};
// qVol, pesoL and pesoB carry "0" in the third slot; the other names here (Quantidade, Especie,
// Numeracao, PesoLiquido, PesoBruto) are read as the same keys.
inline constexpr TChaveIni kVol[] = {
    {"qVol", "Quantidade", "0"}, {"esp", "Especie"}, {"marca"}, {"nVol", "Numeracao"},
    {"pesoL", "PesoLiquido", "0"}, {"pesoB", "PesoBruto", "0"},
};
// A seal entry holds one key, nLacre.
inline constexpr TChaveIni kLacre[] = {{"nLacre"}};

// Root TFat.
inline constexpr TChaveIni kFat[] = {
    {"nFat", "Numero"}, {"vOrig", "ValorOriginal"}, {"vDesc", "ValorDesconto"}, {"vLiq", "ValorLiquido"}};
// The due date dVenc is flagged kData with "0" in the third slot; Numero and Valor are other names
// for nDup and vDup.
inline constexpr TChaveIni kDup[] = {{"nDup", "Numero"}, {"dVenc", "DataVencimento", "0", kData}, {"vDup", "Valor"}};
// tBand carries "99" in the third slot, the only value there in this table; the export writes
// these keys in this order, tPag first.
inline constexpr TChaveIni kPag[] = {
    {"tPag"}, {"xPag"}, {"vPag"}, {"indPag"}, {"tpIntegra"}, {"CNPJ"}, {"tBand", "", "99"}, {"cAut"}};

// Root TinfIntermed, TInfAdic.
inline constexpr TChaveIni kInfIntermed[] = {{"CNPJ"}, {"idCadIntTran"}};
// Fisco and Complemento are the other names taken for the two texts of the additional information.
inline constexpr TChaveIni kInfAdic[] = {{"infAdFisco", "Fisco"}, {"infCpl", "Complemento"}};
// Process reference keys; indProc alone carries "0" in the third slot.
inline constexpr TChaveIni kProcRef[] = {{"nProc"}, {"indProc", "", "0"}, {"tpAto"}};

// Root TExporta, TCompra, TCana.
inline constexpr TChaveIni kExporta[] = {
    {"UFembarq"}, {"xLocEmbarq"}, {"UFSaidaPais"}, {"xLocExporta"}, {"xLocDespacho"}};
// The purchase's keys, each bound by name.
inline constexpr TChaveIni kCompra[] = {{"xNEmp"}, {"xPed"}, {"xCont"}};
// The sugar-cane supply totals, in the export's order; the daily entries and deductions have
// tables of their own.
inline constexpr TChaveIni kCana[] = {
    {"safra"}, {"ref"}, {"qTotMes"}, {"qTotAnt"}, {"qTotGer"}, {"vFor"}, {"vTotDed"}, {"vLiqFor"}};
// dia is flagged kEstrito and qtde is not: the two keys of a daily supply entry are treated
// differently by that flag.
inline constexpr TChaveIni kForDia[] = {{"dia", "", "", kEstrito}, {"qtde"}};
// A deduction entry holds its description and value.
inline constexpr TChaveIni kDeduc[] = {{"xDed"}, {"vDed"}};

// Root TinfRespTec, TProcNFe (the protocol is written only).
inline constexpr TChaveIni kInfRespTec[] = {{"CNPJ"}, {"xContato"}, {"email"}, {"fone"}};
// The protocol is written only, so the import does not read these rows. dhRecbto is flagged
// kDataHora with an empty third slot, unlike the other date rows, which carry "0" there.
inline constexpr TChaveIni kProcNFe[] = {
    {"tpAmb"}, {"verAplic"}, {"chNFe"}, {"dhRecbto", "", "", kDataHora}, {"nProt"}, {"digVal"},
    {"cStat"}, {"xMotivo"},
};

}  // namespace vizu::ini
