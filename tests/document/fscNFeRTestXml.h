// Hand-written NF-e texts for the reader's tests.
#pragma once

#include <string>

#include "document/fscNFe.h"
#include "document/fscNFeR.h"

namespace vizu::teste_nfer {

// Access key of every sample document. DocNFe puts it after "NFe" in infNFe's Id. DocCompleto
// repeats the same digits literally in its Id, in the signature's Reference URI and in protNFe's
// chNFe. That is why tests can compare signature.URI with "#NFe" + kChave and procNFe.chNFe with
// kChave. Changing it means changing those literals as well.
inline const std::string kChave = "35230912345678000190550010000000011000000010";
// Namespace that DocNFe declares on the NFe element. DocCompleto writes the same URI literally on
// both nfeProc and NFe instead of using this constant.
inline const std::string kNs = "http://www.portalfiscal.inf.br/nfe";

// An NFe element of the given layout version holding `corpo` inside infNFe.
inline std::string DocNFe(const std::string& corpo, const std::string& versao = "4.00") {
  // The result has no nfeProc envelope, no infNFeSupl and no Signature. A test that needs one of
  // them uses DocCompleto or inserts it itself, as the qrCode test does before the last "</NFe>".
  // versao is copied verbatim into the attribute: DocNFe(kTotal, "3.10") yields an infNFe with
  // versao="3.10" holding only the total, which is how the tests reach the 2.00 and 3.10 readings.
  // corpo is not escaped, so it must already be well-formed XML.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"" + kNs + "\"><infNFe Id=\"NFe" +
         kChave + "\" versao=\"" + versao + "\">" + corpo + "</infNFe></NFe>";
}

// Wraps one item's content in a det element numbered by n. Like DocNFe, it inserts corpo unchanged
// and unescaped.
inline std::string Det(int n, const std::string& corpo) {
  // For example, Det(2, "<prod/>") gives <det nItem="2"><prod/></det>. The number reaches the
  // attribute through std::to_string, so a negative n is written with its minus sign.
  return "<det nItem=\"" + std::to_string(n) + "\">" + corpo + "</det>";
}

// The smallest total: the items are read only when a total follows them.
inline const std::string kTotal = "<total><ICMSTot><vNF>10.00</vNF></ICMSTot></total>";

// Reads xml into nfe with a reader of its own.
inline bool Ler(TNFe& nfe, const std::string& xml) {
  // A new TNFeR is bound to nfe on each call, so nothing from an earlier read carries over in the
  // reader itself. Only nfe keeps its state, which is what the tests that preset fields rely on.
  // Tests that inspect Leitor afterwards build their own reader instead.
  TNFeR leitor(nfe);
  // The input is set by assigning Leitor.Arquivo before calling LerXml. LerXml takes its text from
  // there, not from an argument.
  leitor.Leitor.Arquivo = xml;
  // Nothing is caught here, so an exception from LerXml, such as EConversaoInvalida for a bad
  // integer, reaches the calling test. Most callers discard the returned bool and check the fields
  // of nfe instead.
  return leitor.LerXml();
}

// An authorised 4.00 document holding every group the reader knows, written
// the way this system writes it (double quotes, no blanks between elements).
inline std::string DocCompleto() {
  // The figures agree with each other: vProd 240.25 is 20.25 + 220.00, and vNF 246.51 is 240.25 +
  // 1.50 freight − 0.50 discount + 2.00 II + 2.03 IPI + 1.23 returned IPI. The duplicates 100.00 +
  // 100.00 + 46.51 make the invoice's vLiq 246.51, and the payments 100.00 + 150.00 exceed it by
  // vTroco 3.49. In cana, 10.5 + 11.0 gives qTotMes 21.5; adding qTotAnt 100 gives qTotGer 121.5;
  // and vFor 500.00 − vTotDed 1.00 gives vLiqFor 499.00. natOp and infCpl carry entities to
  // exercise decoding.
  return R"(<?xml version="1.0" encoding="UTF-8"?><nfeProc versao="4.00" xmlns="http://www.portalfiscal.inf.br/nfe"><NFe xmlns="http://www.portalfiscal.inf.br/nfe"><infNFe Id="NFe35230912345678000190550010000000011000000010" versao="4.00">)"
         R"(<ide><cUF>35</cUF><cNF>00000001</cNF><natOp>VENDA &amp; REMESSA</natOp><mod>55</mod><serie>1</serie><nNF>1</nNF><dhEmi>2023-09-16T10:20:30-03:00</dhEmi><dhSaiEnt>2023-09-17T08:00:00-03:00</dhSaiEnt><tpNF>1</tpNF><idDest>2</idDest><cMunFG>3550308</cMunFG>)"
         R"(<NFref><refNFe>35230912345678000190550010000000021000000020</refNFe></NFref>)"
         R"(<NFref><refNF><cUF>35</cUF><AAMM>2308</AAMM><CNPJ>12345678000190</CNPJ><mod>01</mod><serie>2</serie><nNF>77</nNF></refNF></NFref>)"
         R"(<NFref><refNFP><cUF>31</cUF><AAMM>2307</AAMM><CPF>12345678909</CPF><IE>ISENTO</IE><mod>04</mod><serie>0</serie><nNF>5</nNF></refNFP></NFref>)"
         R"(<NFref><refECF><mod>2D</mod><nECF>12</nECF><nCOO>345</nCOO></refECF></NFref>)"
         R"(<tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>0</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>9</indPres><indIntermed>1</indIntermed><procEmi>0</procEmi><verProc>VIZu 1.0</verProc></ide>)"
         R"(<emit><CNPJ>12345678000190</CNPJ><xNome>Emitente Ltda</xNome><xFant>Loja</xFant><enderEmit><xLgr>Rua A</xLgr><nro>10</nro><xCpl>Sala 1</xCpl><xBairro>Centro</xBairro><cMun>3550308</cMun><xMun>Sao Paulo</xMun><UF>SP</UF><CEP>01001000</CEP><cPais>1058</cPais><xPais>Brasil</xPais><fone>1133334444</fone></enderEmit><IE>111222333444</IE><IEST>999</IEST><IM>12345</IM><CNAE>4711302</CNAE><CRT>3</CRT></emit>)"
         R"(<dest><CPF>12345678909</CPF><xNome>Cliente</xNome><enderDest><xLgr>Rua B</xLgr><nro>20</nro><xBairro>Bairro</xBairro><cMun>3106200</cMun><xMun>Belo Horizonte</xMun><UF>MG</UF><CEP>30100000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais></enderDest><indIEDest>9</indIEDest><email>cliente@example.com</email></dest>)"
         R"(<retirada><CNPJ>11222333000181</CNPJ><xNome>Deposito</xNome><xLgr>Rua R</xLgr><nro>1</nro><xBairro>Industrial</xBairro><cMun>3550308</cMun><xMun>Sao Paulo</xMun><UF>SP</UF></retirada>)"
         R"(<entrega><CPF>98765432100</CPF><xNome>Recebedor</xNome><xLgr>Rua E</xLgr><nro>2</nro><xBairro>Sul</xBairro><cMun>3106200</cMun><xMun>Belo Horizonte</xMun><UF>MG</UF><CEP>30100001</CEP><cPais>1058</cPais><xPais>BRASIL</xPais><fone>3199998888</fone><email>e@example.com</email><IE>0012345</IE></entrega>)"
         R"(<autXML><CNPJ>99888777000166</CNPJ></autXML><autXML><CPF>11122233396</CPF></autXML>)"
         R"(<det nItem="1"><prod><cProd>P1</cProd><cEAN>7891234567895</cEAN><xProd>Produto importado</xProd><NCM>84713012</NCM><NVE>AA0001</NVE><NVE>AB0002</NVE><CEST>2101600</CEST><indEscala>S</indEscala><CFOP>6102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>10.1234567890</vUnCom><vProd>20.25</vProd><cEANTrib>7891234567895</cEANTrib><uTrib>UN</uTrib><qTrib>2.0000</qTrib><vUnTrib>10.1234567890</vUnTrib><vFrete>1.50</vFrete><vDesc>0.50</vDesc><indTot>1</indTot>)"
         R"(<DI><nDI>DI123</nDI><dDI>2023-08-01</dDI><xLocDesemb>Santos</xLocDesemb><UFDesemb>SP</UFDesemb><dDesemb>2023-08-02</dDesemb><tpViaTransp>1</tpViaTransp><vAFRMM>12.34</vAFRMM><tpIntermedio>2</tpIntermedio><CNPJ>55444333000122</CNPJ><UFTerceiro>RJ</UFTerceiro><cExportador>EXP1</cExportador><adi><nAdicao>1</nAdicao><nSeqAdic>1</nSeqAdic><cFabricante>FAB1</cFabricante><vDescDI>1.00</vDescDI></adi><adi><nAdicao>1</nAdicao><nSeqAdic>2</nSeqAdic><cFabricante>FAB2</cFabricante><nDraw>20230001</nDraw></adi></DI>)"
         R"(<detExport><nDraw>20239999</nDraw><exportInd><nRE>123456789012</nRE><chNFe>35230912345678000190550010000000031000000030</chNFe><qExport>1.5000</qExport></exportInd></detExport>)"
         R"(<xPed>PED1</xPed><nItemPed>1</nItemPed><nFCI>B01F70AF-10BF-4B1F-848C-65FF57F616FE</nFCI>)"
         R"(<rastro><nLote>L1</nLote><qLote>1.000</qLote><dFab>2023-01-01</dFab><dVal>2024-01-01</dVal><cAgreg>AG</cAgreg></rastro>)"
         R"(<med><cProdANVISA>1234567890123</cProdANVISA><vPMC>99.90</vPMC></med></prod>)"
         R"(<imposto><vTotTrib>5.00</vTotTrib><ICMS><ICMS00><orig>1</orig><CST>00</CST><modBC>3</modBC><vBC>20.25</vBC><pICMS>12.00</pICMS><vICMS>2.43</vICMS><pFCP>2.0000</pFCP><vFCP>0.41</vFCP></ICMS00></ICMS>)"
         R"(<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>20.25</vBC><pIPI>10.00</pIPI><vIPI>2.03</vIPI></IPITrib></IPI>)"
         R"(<II><vBC>20.25</vBC><vDespAdu>1.00</vDespAdu><vII>2.00</vII><vIOF>0.10</vIOF></II>)"
         R"(<PIS><PISAliq><CST>01</CST><vBC>20.25</vBC><pPIS>1.65</pPIS><vPIS>0.33</vPIS></PISAliq></PIS>)"
         R"(<COFINS><COFINSAliq><CST>01</CST><vBC>20.25</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>1.54</vCOFINS></COFINSAliq></COFINS>)"
         R"(<ICMSUFDest><vBCUFDest>20.25</vBCUFDest><vBCFCPUFDest>20.25</vBCFCPUFDest><pFCPUFDest>2.00</pFCPUFDest><pICMSUFDest>18.00</pICMSUFDest><pICMSInter>12.00</pICMSInter><pICMSInterPart>100.00</pICMSInterPart><vFCPUFDest>0.41</vFCPUFDest><vICMSUFDest>1.22</vICMSUFDest><vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest></imposto>)"
         R"(<infAdProd>Item um</infAdProd><obsItem><obsCont xCampo="Lote"><xTexto>L1</xTexto></obsCont><obsFisco xCampo="Regime"><xTexto>Especial</xTexto></obsFisco></obsItem></det>)"
         R"(<det nItem="2"><prod><cProd>P2</cProd><cEAN>SEM GTIN</cEAN><xProd>Gasolina</xProd><NCM>27101259</NCM><CFOP>5656</CFOP><uCom>L</uCom><qCom>40.0000</qCom><vUnCom>5.5</vUnCom><vProd>220.00</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>L</uTrib><qTrib>40.0000</qTrib><vUnTrib>5.5</vUnTrib><indTot>1</indTot>)"
         R"(<comb><cProdANP>320102001</cProdANP><descANP>GASOLINA C COMUM</descANP><pGLP>0.0000</pGLP><CODIF>123</CODIF><qTemp>40.0000</qTemp><UFCons>SP</UFCons><CIDE><qBCProd>40.0000</qBCProd><vAliqProd>0.1000</vAliqProd><vCIDE>4.00</vCIDE></CIDE><encerrante><nBico>1</nBico><nBomba>2</nBomba><nTanque>3</nTanque><vEncIni>1000.000</vEncIni><vEncFin>1040.000</vEncFin></encerrante><pBio>12.0000</pBio><origComb><indImport>0</indImport><cUFOrig>35</cUFOrig><pOrig>100.0000</pOrig></origComb></comb></prod>)"
         R"(<imposto><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS><IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI><PIS><PISNT><CST>04</CST></PISNT></PIS><COFINS><COFINSNT><CST>04</CST></COFINSNT></COFINS></imposto>)"
         R"(<impostoDevol><pDevol>50.00</pDevol><IPI><vIPIDevol>1.23</vIPIDevol></IPI></impostoDevol></det>)"
         R"(<total><ICMSTot><vBC>20.25</vBC><vICMS>2.43</vICMS><vICMSDeson>0.00</vICMSDeson><vFCPUFDest>0.41</vFCPUFDest><vICMSUFDest>1.22</vICMSUFDest><vICMSUFRemet>0.00</vICMSUFRemet><vFCP>0.41</vFCP><vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>240.25</vProd><vFrete>1.50</vFrete><vSeg>0.00</vSeg><vDesc>0.50</vDesc><vII>2.00</vII><vIPI>2.03</vIPI><vIPIDevol>1.23</vIPIDevol><vPIS>0.33</vPIS><vCOFINS>1.54</vCOFINS><vOutro>0.00</vOutro><vNF>246.51</vNF><vTotTrib>5.00</vTotTrib></ICMSTot>)"
         R"(<ISSQNtot><vServ>100.00</vServ><vBC>100.00</vBC><vISS>5.00</vISS><dCompet>2023-09-01</dCompet><cRegTrib>6</cRegTrib></ISSQNtot><retTrib><vRetPIS>1.00</vRetPIS><vRetPrev>2.00</vRetPrev></retTrib></total>)"
         R"(<transp><modFrete>0</modFrete><transporta><CNPJ>44555666000177</CNPJ><xNome>Transportes</xNome><IE>123</IE><xEnder>Rod 1</xEnder><xMun>Campinas</xMun><UF>SP</UF></transporta><retTransp><vServ>100.00</vServ><vBCRet>100.00</vBCRet><pICMSRet>12.00</pICMSRet><vICMSRet>12.00</vICMSRet><CFOP>5352</CFOP><cMunFG>3509502</cMunFG></retTransp><veicTransp><placa>ABC1D23</placa><UF>SP</UF><RNTC>RN1</RNTC></veicTransp><reboque><placa>REB0001</placa><UF>MG</UF></reboque><reboque><placa>REB0002</placa><UF>RJ</UF></reboque>)"
         R"(<vol><qVol>2</qVol><esp>CAIXA</esp><marca>M</marca><nVol>1</nVol><pesoL>10.500</pesoL><pesoB>11.000</pesoB><lacres><nLacre>LA1</nLacre></lacres><lacres><nLacre>LA2</nLacre></lacres></vol><vol><qVol>1</qVol><esp>PALETE</esp></vol></transp>)"
         R"(<cobr><fat><nFat>F1</nFat><vOrig>246.51</vOrig><vDesc>0.00</vDesc><vLiq>246.51</vLiq></fat><dup><nDup>001</nDup><dVenc>2023-10-16</dVenc><vDup>100.00</vDup></dup><dup><nDup>002</nDup><dVenc>2023-11-16</dVenc><vDup>100.00</vDup></dup><dup><nDup>003</nDup><dVenc>2023-12-16</dVenc><vDup>46.51</vDup></dup></cobr>)"
         R"(<pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>100.00</vPag></detPag><detPag><indPag>1</indPag><tPag>03</tPag><vPag>150.00</vPag><card><tpIntegra>2</tpIntegra><CNPJ>01425787000104</CNPJ><tBand>02</tBand><cAut>AUT1</cAut></card></detPag><vTroco>3.49</vTroco></pag>)"
         R"(<infIntermed><CNPJ>22333444000155</CNPJ><idCadIntTran>loja-x</idCadIntTran></infIntermed>)"
         R"(<infAdic><infAdFisco>Fisco</infAdFisco><infCpl>Linha 1&#13;&#10;Linha 2</infCpl><obsCont xCampo="Pedido"><xTexto>123</xTexto></obsCont><obsCont xCampo="Vendedor"><xTexto>Ana</xTexto></obsCont><obsFisco xCampo="Regime"><xTexto>X</xTexto></obsFisco><procRef><nProc>PROC1</nProc><indProc>0</indProc><tpAto>08</tpAto></procRef></infAdic>)"
         R"(<exporta><UFSaidaPais>SP</UFSaidaPais><xLocExporta>Porto de Santos</xLocExporta><xLocDespacho>Recinto</xLocDespacho></exporta>)"
         R"(<compra><xNEmp>EMP1</xNEmp><xPed>PED9</xPed><xCont>CT1</xCont></compra>)"
         R"(<cana><safra>2023/2024</safra><ref>09/2023</ref><forDia dia="1"><qtde>10.5000000000</qtde></forDia><forDia dia="2"><qtde>11.0000000000</qtde></forDia><qTotMes>21.5000000000</qTotMes><qTotAnt>100.0000000000</qTotAnt><qTotGer>121.5000000000</qTotGer><deduc><xDed>Taxa</xDed><vDed>1.00</vDed></deduc><vFor>500.00</vFor><vTotDed>1.00</vTotDed><vLiqFor>499.00</vLiqFor></cana>)"
         R"(<infRespTec><CNPJ>33444555000166</CNPJ><xContato>Suporte</xContato><email>suporte@example.com</email><fone>1130000000</fone><idCSRT>1</idCSRT><hashCSRT>aGFzaA==</hashCSRT></infRespTec>)"
         R"(</infNFe><infNFeSupl><qrCode><![CDATA[https://www.example.com/qrcode?p=35230912345678000190550010000000011000000010|2|2|1|ABC]]></qrCode><urlChave>https://www.example.com/consulta</urlChave></infNFeSupl>)"
         R"(<Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><SignedInfo><CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/><SignatureMethod Algorithm="http://www.w3.org/2000/09/xmldsig#rsa-sha1"/><Reference URI="#NFe35230912345678000190550010000000011000000010"><Transforms><Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/></Transforms><DigestMethod Algorithm="http://www.w3.org/2000/09/xmldsig#sha1"/><DigestValue>ZGlnZXN0</DigestValue></SignedInfo><SignatureValue>c2lnbmF0dXJl</SignatureValue><KeyInfo><X509Data><X509Certificate>Y2VydA==</X509Certificate></X509Data></KeyInfo></Signature></NFe>)"
         R"(<protNFe versao="4.00"><infProt Id="ID135230000000001"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_009_V4</verAplic><chNFe>35230912345678000190550010000000011000000010</chNFe><dhRecbto>2023-09-16T10:21:00-03:00</dhRecbto><nProt>135230000000001</nProt><digVal>ZGlnZXN0</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>)";
}

}  // namespace vizu::teste_nfer
