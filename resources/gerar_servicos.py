# Generates the built-in service-address table (INI) from the published lists.
# Usage: python3 resources/gerar_servicos.py resources/VIZuNFeServicos.ini [folder of the .tsv lists]
# (default: the copies in tests/webservices/dados, which the tests compare the table with).
import csv, collections, sys
import os
D=sys.argv[2] + '/' if len(sys.argv) > 2 else os.path.dirname(os.path.abspath(__file__)) + '/../tests/webservices/dados/'
rows=[r for r in csv.reader(open(D+'nfe-service-addresses.tsv'),delimiter='\t') if r and not r[0].startswith('#')]
auth=[r for r in csv.reader(open(D+'nfe-authorizers.tsv'),delimiter='\t') if r and not r[0].startswith('#')]
cons=[r for r in csv.reader(open(D+'nfce-consumer-query.tsv'),delimiter='\t') if r and not r[0].startswith('#')]
UFS="AC AL AM AP BA CE DF ES GO MA MG MS MT PA PB PE PI PR RJ RN RO RR RS SC SE SP TO".split()
NOME={'NfeStatusServico':'NfeStatusServico','NfeAutorizacao':'NfeAutorizacao','NfeRetAutorizacao':'NFeRetAutorizacao',
 'NfeConsultaProtocolo':'NfeConsultaProtocolo','NfeInutilizacao':'NfeInutilizacao','RecepcaoEvento':'RecepcaoEvento',
 'NfeConsultaCadastro':'NfeConsultaCadastro','NfeDistribuicaoDFe':'NFeDistribuicaoDFe','NfeConsultaDest':'NfeConsultaDest',
 'NfeDownloadNF':'NfeDownloadNF','RecepcaoEPEC':'EventoEPEC','EPECStatusServico':'EPECStatusServico','CscNFCe':'AdministrarCSCNFCe'}
SHARED={'SVCAN':'SVC-AN','SVCRS':'SVC-RS'}
ORDEM=['NfeStatusServico','NfeAutorizacao','NfeRetAutorizacao','NfeConsultaProtocolo','NfeInutilizacao','RecepcaoEvento',
 'NfeConsultaCadastro','NfeDistribuicaoDFe','NfeConsultaDest','NfeDownloadNF','RecepcaoEPEC','EPECStatusServico','CscNFCe']
por=collections.defaultdict(list)
for m,a,e,s,v,op,met,url in rows:
    por[(m,SHARED.get(a,a),e)].append((s,v,op,met,url))
autor={(m,uf):SHARED.get(a,a) for m,uf,a in auth}
consulta={(e,uf):url for e,uf,url in cons}
out=[]
def w(l): out.append(l)
w('; Built-in table of the tax authorities\' web-service addresses for NF-e (model 55) and NFC-e (model 65),')
w('; layout 4.00, from the authorities\' published lists of June 2026. A file of the same name beside the')
w('; program replaces it. Sections: <model>_<state or shared authority>_<P|H>; keys <service>_<version>;')
w('; "Usar" redirects to another section; "SoapAction" names a section of SOAP actions.')
def servicos(chave, incluir_qr=False):
    lst=sorted(por.get(chave,[]), key=lambda x: ORDEM.index(x[0]) if x[0] in ORDEM else 99)
    for s,v,op,met,url in lst:
        if s=='NfeConsultaQR': continue
        w(f'{NOME[s]}_{v}={url}')
    return len(lst)
def secao(nome): w(''); w(f'[{nome}]')
count=0
for modelo,mt in (('55','NFe'),('65','NFCe')):
    for uf in UFS:
        for e,amb in (('P','1'),('H','2')):
            secao(f'{mt}_{uf}_{e}'); count+=1
            a=autor[(modelo,uf)]
            if a!=uf:
                w(f'Usar={mt}_{a}_{e}')
            if modelo=='55' and uf=='BA':
                w('SoapAction=SOAP_V4_BA')
            servicos((modelo,uf,e))
            if modelo=='65':
                qr=[x for x in por[(modelo,uf,e)] if x[0]=='NfeConsultaQR']
                url=qr[0][4]
                w(f'URL-QRCode={url}'); w(f'URL-QRCode_2.00={url}')
                c=consulta[(amb,uf)]
                w(f'URL-ConsultaNFCe={c}'); w(f'URL-ConsultaNFCe_2.00={c}')
    shared=['SVAN','SVRS','SVC-AN','SVC-RS','AN'] if modelo=='55' else ['SVAN','SVRS']
    for a in shared:
        for e in ('P','H'):
            secao(f'{mt}_{a}_{e}'); count+=1
            servicos((modelo,a,e))
SETE=['NfeStatusServico','NfeAutorizacao','NfeRetAutorizacao','NfeConsultaProtocolo','NfeInutilizacao','RecepcaoEvento','NfeConsultaCadastro']
def soap(nome, filtro, acao):
    global count
    secao(nome); count+=1
    vistos={}
    for m,a,e,s,v,op,met,url in rows:
        if s in SETE and filtro(m,a) and s not in vistos: vistos[s]=(v,op,met)
    for s in SETE:
        if s not in vistos: continue
        v,op,met=vistos[s]
        base='http://www.portalfiscal.inf.br/nfe/wsdl/'+op
        w(f'{NOME[s]}_{v}='+(base+'/'+met if acao else base))
comum=lambda m,a: m=='55' and a=='SVRS'
soap('WSDL_V4',comum,False); soap('SOAP_V4',comum,True)
soap('WSDL_V4_SP',lambda m,a: m=='55' and a=='SP',False); soap('SOAP_V4_SP',lambda m,a: m=='55' and a=='SP',True)
soap('SOAP_V4_BA',lambda m,a: m=='55' and a=='BA',True)
sys.stderr.write(f'{count} sections\n')
open(sys.argv[1],'w',newline='\n').write('\n'.join(out)+'\n')
