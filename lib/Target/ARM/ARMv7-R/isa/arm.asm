# Assembler templates of the A32 forms, read by asmgen.py together with arm.isa.
#
# asmgen.py generates from them the register classes and one instruction-definition record per
# A32 form (its name, its fixed bits and this template); the assembler matches text against the
# templates and the disassembler prints words through them.
#
#   @class <name> <first>-<last> [<name>=<register> ...] [split=low|high]
#            a register class: the registers named by the prefix and the numbers first to last
#            (r0-r15), each further name coming before the register's own; split tells where a
#            floating-point register number keeps the lone bit of a split field (low: Vd:D,
#            single precision; high: D:Vd, double precision). A range without a prefix (0-15)
#            makes a name table: a value with names is written by them, one without by its number
#   <form> <element> ...
#            the template of an A32 form of arm.isa, every form exactly once; the first element is
#            the mnemonic. Elements, written with the form's own field names:
#              "text"      a literal, matched character for character (no blanks)
#              C(F,...)    a register or name of class C (gpr, cpreg, a name table) in the bits of
#                          the fields given, its lowest bit in the lowest of them
#              vfp(F)      a floating-point register in a split field F (a four-bit group and one
#                          lone bit): spr when F is Vd:D, fpr when F is D:Vd
#              imm(F,...)  a number in the bits of the fields given, its lowest bit in the lowest
#                          of them; it may be negative when F is a signed field
#              imm()       a number that the word does not encode (only 0)

@class gpr   r0-r15  sp=r13 lr=r14 pc=r15
@class spr   s0-s31  split=low
@class fpr   d0-d31  split=high
@class cpreg c0-c15
@class psr   0-1     apsr=0 spsr=1
@class amode 0-3     da=0 ia=1 db=2 ib=3
@class fpsys 0-15    fpsid=0 fpscr=1 mvfr1=6 mvfr0=7 fpexc=8 fpinst=9 fpinst2=10

# ---- Data processing

andimm                       "and"
andsimm                      "ands"
andimmshlsl                  "and" "LSL" imm(shift_size)
andimmshlsr                  "and" "LSR" imm(shift_size)
andimmshasr                  "and" "ASR" imm(shift_size)
andimmshror                  "and" "ROR" imm(shift_size)
andsimmshlsl                 "ands" "LSL" imm(shift_size)
andsimmshlsr                 "ands" "LSR" imm(shift_size)
andsimmshasr                 "ands" "ASR" imm(shift_size)
andsimmshror                 "ands" "ROR" imm(shift_size)
andregshlsl                  "and" "LSL" gpr(Rs)
andregshlsr                  "and" "LSR" gpr(Rs)
andregshasr                  "and" "ASR" gpr(Rs)
andregshror                  "and" "ROR" gpr(Rs)
andsregshlsl                 "ands" "LSL" gpr(Rs)
andsregshlsr                 "ands" "LSR" gpr(Rs)
andsregshasr                 "ands" "ASR" gpr(Rs)
andsregshror                 "ands" "ROR" gpr(Rs)
andspc_a1                    "<nothing>"
andspc_a2                    "<nothing>"
eorimm                       "eor"
eorsimm                      "eors"
eorimmshlsl                  "eor" "LSL" imm(shift_size)
eorimmshlsr                  "eor" "LSR" imm(shift_size)
eorimmshasr                  "eor" "ASR" imm(shift_size)
eorimmshror                  "eor" "ROR" imm(shift_size)
eorsimmshlsl                 "eors" "LSL" imm(shift_size)
eorsimmshlsr                 "eors" "LSR" imm(shift_size)
eorsimmshasr                 "eors" "ASR" imm(shift_size)
eorsimmshror                 "eors" "ROR" imm(shift_size)
eorregshlsl                  "eor" "LSL" gpr(Rs)
eorregshlsr                  "eor" "LSR" gpr(Rs)
eorregshasr                  "eor" "ASR" gpr(Rs)
eorregshror                  "eor" "ROR" gpr(Rs)
eorsregshlsl                 "eors" "LSL" gpr(Rs)
eorsregshlsr                 "eors" "LSR" gpr(Rs)
eorsregshasr                 "eors" "ASR" gpr(Rs)
eorsregshror                 "eors" "ROR" gpr(Rs)
eorspc_a1                    "<nothing>"
eorspc_a2                    "<nothing>"
subimm                       "sub"
subsimm                      "subs"
subimmshlsl                  "sub" "LSL" imm(shift_size)
subimmshlsr                  "sub" "LSR" imm(shift_size)
subimmshasr                  "sub" "ASR" imm(shift_size)
subimmshror                  "sub" "ROR" imm(shift_size)
subsimmshlsl                 "subs" "LSL" imm(shift_size)
subsimmshlsr                 "subs" "LSR" imm(shift_size)
subsimmshasr                 "subs" "ASR" imm(shift_size)
subsimmshror                 "subs" "ROR" imm(shift_size)
subregshlsl                  "sub" "LSL" gpr(Rs)
subregshlsr                  "sub" "LSR" gpr(Rs)
subregshasr                  "sub" "ASR" gpr(Rs)
subregshror                  "sub" "ROR" gpr(Rs)
subsregshlsl                 "subs" "LSL" gpr(Rs)
subsregshlsr                 "subs" "LSR" gpr(Rs)
subsregshasr                 "subs" "ASR" gpr(Rs)
subsregshror                 "subs" "ROR" gpr(Rs)
subspc_a1                    "<nothing>"
subspc_a2                    "<nothing>"
rsbimm                       "rsb"
rsbsimm                      "rsbs"
rsbimmshlsl                  "rsb" "LSL" imm(shift_size)
rsbimmshlsr                  "rsb" "LSR" imm(shift_size)
rsbimmshasr                  "rsb" "ASR" imm(shift_size)
rsbimmshror                  "rsb" "ROR" imm(shift_size)
rsbsimmshlsl                 "rsbs" "LSL" imm(shift_size)
rsbsimmshlsr                 "rsbs" "LSR" imm(shift_size)
rsbsimmshasr                 "rsbs" "ASR" imm(shift_size)
rsbsimmshror                 "rsbs" "ROR" imm(shift_size)
rsbregshlsl                  "rsb" "LSL" gpr(Rs)
rsbregshlsr                  "rsb" "LSR" gpr(Rs)
rsbregshasr                  "rsb" "ASR" gpr(Rs)
rsbregshror                  "rsb" "ROR" gpr(Rs)
rsbsregshlsl                 "rsbs" "LSL" gpr(Rs)
rsbsregshlsr                 "rsbs" "LSR" gpr(Rs)
rsbsregshasr                 "rsbs" "ASR" gpr(Rs)
rsbsregshror                 "rsbs" "ROR" gpr(Rs)
rsbdspc_a1                   "<nothing>"
rsbdspc_a2                   "<nothing>"
addimm                       "add"
addsimm                      "adds"
addimmshlsl                  "add" "LSL" imm(shift_size)
addimmshlsr                  "add" "LSR" imm(shift_size)
addimmshasr                  "add" "ASR" imm(shift_size)
addimmshror                  "add" "ROR" imm(shift_size)
addsimmshlsl                 "adds" "LSL" imm(shift_size)
addsimmshlsr                 "adds" "LSR" imm(shift_size)
addsimmshasr                 "adds" "ASR" imm(shift_size)
addsimmshror                 "adds" "ROR" imm(shift_size)
addregshlsl                  "add" "LSL" gpr(Rs)
addregshlsr                  "add" "LSR" gpr(Rs)
addregshasr                  "add" "ASR" gpr(Rs)
addregshror                  "add" "ROR" gpr(Rs)
addsregshlsl                 "adds" "LSL" gpr(Rs)
addsregshlsr                 "adds" "LSR" gpr(Rs)
addsregshasr                 "adds" "ASR" gpr(Rs)
addsregshror                 "adds" "ROR" gpr(Rs)
addspc_a1                    "<nothing>"
addspc_a2                    "<nothing>"
adcimm                       "adc"
adcsimm                      "adcs"
adcimmshlsl                  "adc" "LSL" imm(shift_size)
adcimmshlsr                  "adc" "LSR" imm(shift_size)
adcimmshasr                  "adc" "ASR" imm(shift_size)
adcimmshror                  "adc" "ROR" imm(shift_size)
adcsimmshlsl                 "adcs" "LSL" imm(shift_size)
adcsimmshlsr                 "adcs" "LSR" imm(shift_size)
adcsimmshasr                 "adcs" "ASR" imm(shift_size)
adcsimmshror                 "adcs" "ROR" imm(shift_size)
adcregshlsl                  "adc" "LSL" gpr(Rs)
adcregshlsr                  "adc" "LSR" gpr(Rs)
adcregshasr                  "adc" "ASR" gpr(Rs)
adcregshror                  "adc" "ROR" gpr(Rs)
adcsregshlsl                 "adcs" "LSL" gpr(Rs)
adcsregshlsr                 "adcs" "LSR" gpr(Rs)
adcsregshasr                 "adcs" "ASR" gpr(Rs)
adcsregshror                 "adcs" "ROR" gpr(Rs)
adcspc_a1                    "<nothing>"
adcspc_a2                    "<nothing>"
sbcimm                       "sbc"
sbcsimm                      "sbcs"
sbcimmshlsl                  "sbc" "LSL" imm(shift_size)
sbcimmshlsr                  "sbc" "LSR" imm(shift_size)
sbcimmshasr                  "sbc" "ASR" imm(shift_size)
sbcimmshror                  "sbc" "ROR" imm(shift_size)
sbcsimmshlsl                 "sbcs" "LSL" imm(shift_size)
sbcsimmshlsr                 "sbcs" "LSR" imm(shift_size)
sbcsimmshasr                 "sbcs" "ASR" imm(shift_size)
sbcsimmshror                 "sbcs" "ROR" imm(shift_size)
sbcregshlsl                  "sbc" "LSL" gpr(Rs)
sbcregshlsr                  "sbc" "LSR" gpr(Rs)
sbcregshasr                  "sbc" "ASR" gpr(Rs)
sbcregshror                  "sbc" "ROR" gpr(Rs)
sbcsregshlsl                 "sbcs" "LSL" gpr(Rs)
sbcsregshlsr                 "sbcs" "LSR" gpr(Rs)
sbcsregshasr                 "sbcs" "ASR" gpr(Rs)
sbcsregshror                 "sbcs" "ROR" gpr(Rs)
sbcspc_a1                    "<nothing>"
sbcspc_a2                    "<nothing>"
rscimm                       "rsc"
rscsimm                      "rscs"
rscimmshlsl                  "rsc" "LSL" imm(shift_size)
rscimmshlsr                  "rsc" "LSR" imm(shift_size)
rscimmshasr                  "rsc" "ASR" imm(shift_size)
rscimmshror                  "rsc" "ROR" imm(shift_size)
rscsimmshlsl                 "rscs" "LSL" imm(shift_size)
rscsimmshlsr                 "rscs" "LSR" imm(shift_size)
rscsimmshasr                 "rscs" "ASR" imm(shift_size)
rscsimmshror                 "rscs" "ROR" imm(shift_size)
rscregshlsl                  "rsc" "LSL" gpr(Rs)
rscregshlsr                  "rsc" "LSR" gpr(Rs)
rscregshasr                  "rsc" "ASR" gpr(Rs)
rscregshror                  "rsc" "ROR" gpr(Rs)
rscsregshlsl                 "rscs" "LSL" gpr(Rs)
rscsregshlsr                 "rscs" "LSR" gpr(Rs)
rscsregshasr                 "rscs" "ASR" gpr(Rs)
rscsregshror                 "rscs" "ROR" gpr(Rs)
rscspc_a1                    "<nothing>"
rscspc_a2                    "<nothing>"
tstimm                       "tst"
tstimmshlsl                  "tst" "LSL" imm(shift_size)
tstimmshlsr                  "tst" "LSR" imm(shift_size)
tstimmshasr                  "tst" "ASR" imm(shift_size)
tstimmshror                  "tst" "ROR" imm(shift_size)
tstregshlsl                  "tst" "LSL" gpr(Rs)
tstregshlsr                  "tst" "LSR" gpr(Rs)
tstregshasr                  "tst" "ASR" gpr(Rs)
tstregshror                  "tst" "ROR" gpr(Rs)
teqimm                       "teq"
teqimmshlsl                  "teq" "LSL" imm(shift_size)
teqimmshlsr                  "teq" "LSR" imm(shift_size)
teqimmshasr                  "teq" "ASR" imm(shift_size)
teqimmshror                  "teq" "ROR" imm(shift_size)
teqregshlsl                  "teq" "LSL" gpr(Rs)
teqregshlsr                  "teq" "LSR" gpr(Rs)
teqregshasr                  "teq" "ASR" gpr(Rs)
teqregshror                  "teq" "ROR" gpr(Rs)
cmpimm                       "cmp"
cmpimmshlsl                  "cmp" "LSL" imm(shift_size)
cmpimmshlsr                  "cmp" "LSR" imm(shift_size)
cmpimmshasr                  "cmp" "ASR" imm(shift_size)
cmpimmshror                  "cmp" "ROR" imm(shift_size)
cmpregshlsl                  "cmp" "LSL" gpr(Rs)
cmpregshlsr                  "cmp" "LSR" gpr(Rs)
cmpregshasr                  "cmp" "ASR" gpr(Rs)
cmpregshror                  "cmp" "ROR" gpr(Rs)
cmnimm                       "cmn"
cmnimmshlsl                  "cmn" "LSL" imm(shift_size)
cmnimmshlsr                  "cmn" "LSR" imm(shift_size)
cmnimmshasr                  "cmn" "ASR" imm(shift_size)
cmnimmshror                  "cmn" "ROR" imm(shift_size)
cmnregshlsl                  "cmn" "LSL" gpr(Rs)
cmnregshlsr                  "cmn" "LSR" gpr(Rs)
cmnregshasr                  "cmn" "ASR" gpr(Rs)
cmnregshror                  "cmn" "ROR" gpr(Rs)
orrimm                       "orr"
orrsimm                      "orrs"
orrimmshlsl                  "orr" "LSL" imm(shift_size)
orrimmshlsr                  "orr" "LSR" imm(shift_size)
orrimmshasr                  "orr" "ASR" imm(shift_size)
orrimmshror                  "orr" "ROR" imm(shift_size)
orrsimmshlsl                 "orrs" "LSL" imm(shift_size)
orrsimmshlsr                 "orrs" "LSR" imm(shift_size)
orrsimmshasr                 "orrs" "ASR" imm(shift_size)
orrsimmshror                 "orrs" "ROR" imm(shift_size)
orrregshlsl                  "orr" "LSL" gpr(Rs)
orrregshlsr                  "orr" "LSR" gpr(Rs)
orrregshasr                  "orr" "ASR" gpr(Rs)
orrregshror                  "orr" "ROR" gpr(Rs)
orrsregshlsl                 "orrs" "LSL" gpr(Rs)
orrsregshlsr                 "orrs" "LSR" gpr(Rs)
orrsregshasr                 "orrs" "ASR" gpr(Rs)
orrsregshror                 "orrs" "ROR" gpr(Rs)
orrspc_a1                    "<nothing>"
orrspc_a2                    "<nothing>"
movimm                       "mov"
movsimm                      "movs"
movimmshlsl                  "mov" "LSL" imm(shift_size)
movimmshlsr                  "mov" "LSR" imm(shift_size)
movimmshasr                  "mov" "ASR" imm(shift_size)
movimmshror                  "mov" "ROR" imm(shift_size)
movsimmshlsl                 "movs" "LSL" imm(shift_size)
movsimmshlsr                 "movs" "LSR" imm(shift_size)
movsimmshasr                 "movs" "ASR" imm(shift_size)
movsimmshror                 "movs" "ROR" imm(shift_size)
movregshlsl                  "mov" "LSL" gpr(Rs)
movregshlsr                  "mov" "LSR" gpr(Rs)
movregshasr                  "mov" "ASR" gpr(Rs)
movregshror                  "mov" "ROR" gpr(Rs)
movsregshlsl                 "movs" "LSL" gpr(Rs)
movsregshlsr                 "movs" "LSR" gpr(Rs)
movsregshasr                 "movs" "ASR" gpr(Rs)
movsregshror                 "movs" "ROR" gpr(Rs)
movspc_a1                    "<nothing>"
movspc_a2                    "<nothing>"
bicimm                       "bic"
bicsimm                      "bics"
bicimmshlsl                  "bic" "LSL" imm(shift_size)
bicimmshlsr                  "bic" "LSR" imm(shift_size)
bicimmshasr                  "bic" "ASR" imm(shift_size)
bicimmshror                  "bic" "ROR" imm(shift_size)
bicsimmshlsl                 "bics" "LSL" imm(shift_size)
bicsimmshlsr                 "bics" "LSR" imm(shift_size)
bicsimmshasr                 "bics" "ASR" imm(shift_size)
bicsimmshror                 "bics" "ROR" imm(shift_size)
bicregshlsl                  "bic" "LSL" gpr(Rs)
bicregshlsr                  "bic" "LSR" gpr(Rs)
bicregshasr                  "bic" "ASR" gpr(Rs)
bicregshror                  "bic" "ROR" gpr(Rs)
bicsregshlsl                 "bics" "LSL" gpr(Rs)
bicsregshlsr                 "bics" "LSR" gpr(Rs)
bicsregshasr                 "bics" "ASR" gpr(Rs)
bicsregshror                 "bics" "ROR" gpr(Rs)
bicspc_a1                    "<nothing>"
bicspc_a2                    "<nothing>"
mvnimm                       "mvn"
mvnsimm                      "mvns"
mvnimmshlsl                  "mvn" "LSL" imm(shift_size)
mvnimmshlsr                  "mvn" "LSR" imm(shift_size)
mvnimmshasr                  "mvn" "ASR" imm(shift_size)
mvnimmshror                  "mvn" "ROR" imm(shift_size)
mvnsimmshlsl                 "mvns" "LSL" imm(shift_size)
mvnsimmshlsr                 "mvns" "LSR" imm(shift_size)
mvnsimmshasr                 "mvns" "ASR" imm(shift_size)
mvnsimmshror                 "mvns" "ROR" imm(shift_size)
mvnregshlsl                  "mvn" "LSL" gpr(Rs)
mvnregshlsr                  "mvn" "LSR" gpr(Rs)
mvnregshasr                  "mvn" "ASR" gpr(Rs)
mvnregshror                  "mvn" "ROR" gpr(Rs)
mvnsregshlsl                 "mvns" "LSL" gpr(Rs)
mvnsregshlsr                 "mvns" "LSR" gpr(Rs)
mvnsregshasr                 "mvns" "ASR" gpr(Rs)
mvnsregshror                 "mvns" "ROR" gpr(Rs)
mvnspc_a1                    "<nothing>"
mvnspc_a2                    "<nothing>"

# ---- Word and byte loads and stores

ldrimm                       "ldr"
ldrimmp                      "ldr"
ldrimmpw                     "ldr"
ldr_imm_u_a1                 "ldr"
ldrimmup                     "ldr"
ldrimmupw                    "ldr"
ldrimmuw                     "ldr"
ldrimmw                      "ldr"
ldrreglsl                    "ldr"
ldrreglsr                    "ldr"
ldrregasr                    "ldr"
ldrregror                    "ldr"
ldrregplsl                   "ldr"
ldrregplsr                   "ldr"
ldrregpasr                   "ldr"
ldrregpror                   "ldr"
ldrregpwlsl                  "ldr"
ldrregpwlsr                  "ldr"
ldrregpwasr                  "ldr"
ldrregpwror                  "ldr"
ldrregulsl                   "ldr"
ldrregulsr                   "ldr"
ldrreguasr                   "ldr"
ldrreguror                   "ldr"
ldrreguplsl                  "ldr"
ldrreguplsr                  "ldr"
ldrregupasr                  "ldr"
ldrregupror                  "ldr"
ldrregupwlsl                 "ldr"
ldrregupwlsr                 "ldr"
ldrregupwasr                 "ldr"
ldrregupwror                 "ldr"
ldrreguwlsl                  "ldr"
ldrreguwlsr                  "ldr"
ldrreguwasr                  "ldr"
ldrreguwror                  "ldr"
ldrregwlsl                   "ldr"
ldrregwlsr                   "ldr"
ldrregwasr                   "ldr"
ldrregwror                   "ldr"
strimm                       "str"
strimmp                      "str"
str_imm_pw_a1                "str"
strimmu                      "str"
strimmup                     "str"
strimmupw                    "str"
strimmuw                     "str"
strimmw                      "str"
strreglsl                    "str"
strreglsr                    "str"
strregasr                    "str"
strregror                    "str"
strregplsl                   "str"
strregplsr                   "str"
strregpasr                   "str"
strregpror                   "str"
strregpwlsl                  "str"
strregpwlsr                  "str"
strregpwasr                  "str"
strregpwror                  "str"
strregulsl                   "str"
strregulsr                   "str"
strreguasr                   "str"
strreguror                   "str"
strreguplsl                  "str"
strreguplsr                  "str"
strregupasr                  "str"
strregupror                  "str"
strregupwlsl                 "str"
strregupwlsr                 "str"
strregupwasr                 "str"
strregupwror                 "str"
strreguwlsl                  "str"
strreguwlsr                  "str"
strreguwasr                  "str"
strreguwror                  "str"
strregwlsl                   "str"
strregwlsr                   "str"
strregwasr                   "str"
strregwror                   "str"
ldrbimm                      "ldrb"
ldrbimmp                     "ldrb"
ldrbimmpw                    "ldrb"
ldrbimmu                     "ldrb"
ldrbimmup                    "ldrb"
ldrbimmupw                   "ldrb"
ldrbimmuw                    "ldrb"
ldrbimmw                     "ldrb"
ldrbreglsl                   "ldrb"
ldrbreglsr                   "ldrb"
ldrbregasr                   "ldrb"
ldrbregror                   "ldrb"
ldrbregplsl                  "ldrb"
ldrbregplsr                  "ldrb"
ldrbregpasr                  "ldrb"
ldrbregpror                  "ldrb"
ldrbregpwlsl                 "ldrb"
ldrbregpwlsr                 "ldrb"
ldrbregpwasr                 "ldrb"
ldrbregpwror                 "ldrb"
ldrbregulsl                  "ldrb"
ldrbregulsr                  "ldrb"
ldrbreguasr                  "ldrb"
ldrbreguror                  "ldrb"
ldrbreguplsl                 "ldrb"
ldrbreguplsr                 "ldrb"
ldrbregupasr                 "ldrb"
ldrbregupror                 "ldrb"
ldrbregupwlsl                "ldrb"
ldrbregupwlsr                "ldrb"
ldrbregupwasr                "ldrb"
ldrbregupwror                "ldrb"
ldrbreguwlsl                 "ldrb"
ldrbreguwlsr                 "ldrb"
ldrbreguwasr                 "ldrb"
ldrbreguwror                 "ldrb"
ldrbregwlsl                  "ldrb"
ldrbregwlsr                  "ldrb"
ldrbregwasr                  "ldrb"
ldrbregwror                  "ldrb"
strbimm                      "strb"
strbimmp                     "strb"
strbimmpw                    "strb"
strbimmu                     "strb"
strbimmup                    "strb"
strbimmupw                   "strb"
strbimmuw                    "strb"
strbimmw                     "strb"
strbreglsl                   "strb"
strbreglsr                   "strb"
strbregasr                   "strb"
strbregror                   "strb"
strbregplsl                  "strb"
strbregplsr                  "strb"
strbregpasr                  "strb"
strbregpror                  "strb"
strbregpwlsl                 "strb"
strbregpwlsr                 "strb"
strbregpwasr                 "strb"
strbregpwror                 "strb"
strbregulsl                  "strb"
strbregulsr                  "strb"
strbreguasr                  "strb"
strbreguror                  "strb"
strbreguplsl                 "strb"
strbreguplsr                 "strb"
strbregupasr                 "strb"
strbregupror                 "strb"
strbregupwlsl                "strb"
strbregupwlsr                "strb"
strbregupwasr                "strb"
strbregupwror                "strb"
strbreguwlsl                 "strb"
strbreguwlsr                 "strb"
strbreguwasr                 "strb"
strbreguwror                 "strb"
strbregwlsl                  "strb"
strbregwlsr                  "strb"
strbregwasr                  "strb"
strbregwror                  "strb"

# ---- Literal loads

ldlit_add_a32                "ldr" gpr(Rt) "," "[" "pc" "," "+" imm(imm12) "]"
ldlit_sub_a32                "ldr" gpr(Rt) "," "[" "pc" "," "-" imm(imm12) "]"
ldrblit_add_a32              "ldrb" gpr(Rt) "," "[" "pc" "," "+" imm(imm12) "]"
ldrblit_sub_a32              "ldrb" gpr(Rt) "," "[" "pc" "," "-" imm(imm12) "]"

# ---- Halfword, signed and dual loads and stores

ldrhimm                      "ldrh"
ldrhimmp                     "ldrh"
ldrhimmpw                    "ldrh"
ldrhimmu                     "ldrh"
ldrhimmup                    "ldrh"
ldrhimmupw                   "ldrh"
ldrhimmuw                    "ldrh"
ldrhimmw                     "ldrh"
ldrhreg                      "ldrh"
ldrhregp                     "ldrh"
ldrhregpw                    "ldrh"
ldrhregu                     "ldrh"
ldrhregup                    "ldrh"
ldrhregupw                   "ldrh"
ldrhreguw                    "ldrh"
ldrhregw                     "ldrh"
strhimm                      "strh"
strhimmp                     "strh"
strhimmpw                    "strh"
strhimmu                     "strh"
strhimmup                    "strh"
strhimmupw                   "strh"
strhimmuw                    "strh"
strhimmw                     "strh"
strhreg                      "strh"
strhregp                     "strh"
strhregpw                    "strh"
strhregu                     "strh"
strhregup                    "strh"
strhregupw                   "strh"
strhreguw                    "strh"
strhregw                     "strh"
ldrsbimm                     "ldrsb"
ldrsbimmp                    "ldrsb"
ldrsbimmpw                   "ldrsb"
ldrsbimmu                    "ldrsb"
ldrsbimmup                   "ldrsb"
ldrsbimmupw                  "ldrsb"
ldrsbimmuw                   "ldrsb"
ldrsbimmw                    "ldrsb"
ldrsbreg                     "ldrsb"
ldrsbregp                    "ldrsb"
ldrsbregpw                   "ldrsb"
ldrsbregu                    "ldrsb"
ldrsbregup                   "ldrsb"
ldrsbregupw                  "ldrsb"
ldrsbreguw                   "ldrsb"
ldrsbregw                    "ldrsb"
ldrshimm                     "ldrsh"
ldrshimmp                    "ldrsh"
ldrshimmpw                   "ldrsh"
ldrshimmu                    "ldrsh"
ldrshimmup                   "ldrsh"
ldrshimmupw                  "ldrsh"
ldrshimmuw                   "ldrsh"
ldrshimmw                    "ldrsh"
ldrshreg                     "ldrsh"
ldrshregp                    "ldrsh"
ldrshregpw                   "ldrsh"
ldrshregu                    "ldrsh"
ldrshregup                   "ldrsh"
ldrshregupw                  "ldrsh"
ldrshreguw                   "ldrsh"
ldrshregw                    "ldrsh"
ldrdimm                      "ldrd"
ldrdimmp                     "ldrd"
ldrdimmpw                    "ldrd"
ldrdimmu                     "ldrd"
ldrdimmup                    "ldrd"
ldrdimmupw                   "ldrd"
ldrdimmuw                    "ldrd"
ldrdimmw                     "ldrd"
ldrdreg                      "ldrd"
ldrdregp                     "ldrd"
ldrdregpw                    "ldrd"
ldrdregu                     "ldrd"
ldrdregup                    "ldrd"
ldrdregupw                   "ldrd"
ldrdreguw                    "ldrd"
ldrdregw                     "ldrd"
strdimm                      "strd"
strdimmp                     "strd"
strdimmpw                    "strd"
strdimmu                     "strd"
strdimmup                    "strd"
strdimmupw                   "strd"
strdimmuw                    "strd"
strdimmw                     "strd"
strdreg                      "strd"
strdregp                     "strd"
strdregpw                    "strd"
strdregu                     "strd"
strdregup                    "strd"
strdregupw                   "strd"
strdreguw                    "strd"
strdregw                     "strd"

# ---- Load and store multiple

ldmd_a1                      "ldmda" imm() gpr(Rn) "," "<reglist>"
ldmdw_a1                     "ldmda" imm() gpr(Rn) "!" "," "<reglist>"
ldmi_a                       "ldm" imm() gpr(Rn) "," "<reglist>"
ldmiw_a                      "ldm" imm() gpr(Rn) "!" "," "<reglist>"
ldmdb_a1                     "ldmdb" imm() gpr(Rn) "," "<reglist>"
ldmdbw_a1                    "ldmdb" imm() gpr(Rn) "!" "," "<reglist>"
ldmib                        "ldmib" imm() gpr(Rn) "," "<reglist>"
ldmibw                       "ldmib" imm() gpr(Rn) "!" "," "<reglist>"
stmd_a1                      "stmda" imm() gpr(Rn) "," "<reglist>"
stmdw_a1                     "stmda" imm() gpr(Rn) "!" "," "<reglist>"
stmi_a1                      "stm" imm() gpr(Rn) "," "<reglist>"
stmiw_a1                     "stm" imm() gpr(Rn) "!" "," "<reglist>"
stmdb_a1                     "stmdb" imm() gpr(Rn) "," "<reglist>"
stmdbw_a1                    "stmdb" imm() gpr(Rn) "!" "," "<reglist>"
stmib                        "stmib" imm() gpr(Rn) "," "<reglist>"
stmibw                       "stmib" imm() gpr(Rn) "!" "," "<reglist>"
pop_a1                       "pop" imm(cond) imm(register_list)
push_a1                      "push" imm(cond) imm(register_list)
pop_a2                       "pop" imm(cond) "<registers>"
push_a2                      "push" imm(cond) gpr(Rt)
stmda_user_a1                "stm^"
stmdb_user_a1                "stm^"
stmia_user_a1                "stm^"
stmib_user_a1                "stm^"
ldmda_user_a1                "ldmuser^"
ldmdb_user_a1                "ldmuser^"
ldmia_user_a1                "ldmuser^"
ldmib_user_a1                "ldmuser^"
ldmda_eret_a1                "ldm^"
ldmda_eret_w_a1              "ldm^"
ldmdb_eret_a1                "ldm^"
ldmdb_eret_w_a1              "ldm^"
ldmia_eret_a1                "ldm^"
ldmia_eret_w_a1              "ldm^"
ldmib_eret_a1                "ldm^"
ldmib_eret_w_a1              "ldm^"

# ---- Exclusive loads and stores

ldrex                        "ldrex" gpr(Rd) "," gpr(Rn)
ldrexd                       "ldrexd" gpr(Rd) "," gpr(Rn)
ldrexb                       "ldrexb" gpr(Rd) "," gpr(Rn)
ldrexh                       "ldrexh" gpr(Rd) "," gpr(Rn)
strex                        "strex" gpr(Rd) "," gpr(Rm) "," gpr(Rn)
strexd                       "strexd" gpr(Rd) "," gpr(Rm) "," gpr(Rn)
strexb                       "strexb" gpr(Rd) "," gpr(Rm) "," gpr(Rn)
strexh                       "strexh" gpr(Rd) "," gpr(Rm) "," gpr(Rn)

# ---- Multiply and divide

mul                          "mul" imm() gpr(Rd) "," gpr(Rn) "," gpr(Rm)
muls                         "muls" imm() gpr(Rd) "," gpr(Rn) "," gpr(Rm)
mla                          "mla" imm() gpr(Rd) "," gpr(Rn) "," gpr(Rm) "," gpr(Ra)
mlas                         "mlas" imm() gpr(Rd) "," gpr(Rn) "," gpr(Rm) "," gpr(Ra)
mls                          "mls" imm() gpr(Rd) "," gpr(Rn) "," gpr(Rm) "," gpr(Ra)
umaal                        "umaal" gpr(Rd) "," gpr(Ra) "," gpr(Rm) "," gpr(Rn)
umull                        "umull"
umulls                       "umulls" imm()
umlal                        "umlal" imm()
umlals                       "umlals"
smull                        "smull"
smulls                       "smulls"
smlal                        "smlal"
smlals                       "smlals"
smlabb                       "smlabb"
smlabt                       "smlabt"
smlatb                       "smlatb"
smlatt                       "smlatt"
smlawb                       "smlawb"
smlawt                       "smlawt"
smulwb                       "smulwb"
smulwt                       "smulwt"
smlalbb                      "smlalbb"
smlalbt                      "smlalbt"
smlaltb                      "smlaltb"
smlaltt                      "smlaltt"
smulbb                       "smulbb"
smulbt                       "smulbt"
smultb                       "smultb"
smultt                       "smultt"
smlad                        "smlad"
smladx                       "smladx"
smlsd                        "smlsd"
smlsdx                       "smlsdx"
smuad                        "smuad"
smuadx                       "smuadx"
smusd                        "smusd"
smusdx                       "smusdx"
smlald                       "smlald"
smlaldx                      "smlaldx"
smlsld                       "smlsld"
smlsldx                      "smlsldx"
smmla                        "smmla"
smmlar                       "smmlar"
smmls                        "smmls"
smmlsr                       "smmlsr"
smmul                        "smmul"
smmulr                       "smmulr"
Sdiv                         "sdiv" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Udiv                         "udiv" gpr(Rd) "," gpr(Rn) "," gpr(Rm)

# ---- Parallel add and subtract

Sadd16                       "sadd16" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Sasx                         "sasx" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Ssax                         "ssax" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Ssub16                       "ssub16" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Sadd8                        "sadd8" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Ssub8                        "ssub8" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Qadd16                       "qadd16" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Qasx                         "qasx" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Qsax                         "qsax" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Qsub16                       "qsub16" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Qadd8                        "qadd8" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Qsub8                        "qsub8" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
ShAdd16                      "shadd16" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
ShAsx                        "shasx" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
ShSax                        "shsax" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
ShSub16                      "shsub16" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
ShAdd8                       "shadd8" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
ShSub8                       "shsub8" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Uadd16                       "uadd16" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Uasx                         "uasx" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Usax                         "usax" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Usub16                       "usub16" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Uadd8                        "uadd8" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Usub8                        "usub8" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Uqadd16                      "uqadd16" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Uqasx                        "uqasx" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Uqsax                        "uqsax" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Uqsub16                      "uqsub16" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Uqadd8                       "uqadd8" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Uqsub8                       "uqsub8" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
UhAdd16                      "uhadd16" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
UhAsx                        "uhasx" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
UhSax                        "uhsax" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
UhSub16                      "uhsub16" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
UhAdd8                       "uhadd8" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
UhSub8                       "uhsub8" gpr(Rd) "," gpr(Rn) "," gpr(Rm)

# ---- Saturating add and subtract, saturation, packing, select

Qadd                         "qadd" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Qsub                         "qsub" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Qdadd                        "qdadd" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Qdsub                        "qdsub" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Ssat                         "ssat" gpr(Rd) "," "#<imm5_ssat>"
Usat                         "usat" gpr(Rd) "," "#<imm5_ssat>"
Ssat16                       "ssat16" gpr(Rd) "," "#<imm5_ssat>"
Usat16                       "usat16" gpr(Rd) "," "#<imm5_ssat>"
Pkhbt                        "pkhbt" gpr(Rd) "," gpr(Rn) "," gpr(Rm) "," "LSL" imm(imm5)
Pkhtb                        "pkhtb" gpr(Rd) "," gpr(Rn) "," gpr(Rm) "," "ASR" imm(imm5)
Sel                          "sel" gpr(Rd) "," gpr(Rn) "," gpr(Rm)

# ---- Extend

Sxtab16                      "sxtab16" gpr(Rd) "," gpr(Rn) "," gpr(Rm) "," "ror" imm(rotate_xtab)
Sxtab                        "sxtab" gpr(Rd) "," gpr(Rn) "," gpr(Rm) "," "ror" imm(rotate_xtab)
Sxtah                        "sxtah" gpr(Rd) "," gpr(Rn) "," gpr(Rm) "," "ror" imm(rotate_xtab)
Uxtab16                      "uxtab16" gpr(Rd) "," gpr(Rn) "," gpr(Rm) "," "ror" imm(rotate_xtab)
Uxtab                        "uxtab" gpr(Rd) "," gpr(Rn) "," gpr(Rm) "," "ror" imm(rotate_xtab)
Uxtah                        "uxtah" gpr(Rd) "," gpr(Rn) "," gpr(Rm) "," "ror" imm(rotate_xtab)
Sxtb16                       "sxtb16" gpr(Rd) "," gpr(Rm) "," imm(rotate_xtab)
Sxtb                         "sxtb" gpr(Rd) "," gpr(Rm) "," imm(rotate_xtab)
Sxth                         "sxth" gpr(Rd) "," gpr(Rm) "," imm(rotate_xtab)
Uxtb16                       "uxtb16" gpr(Rd) "," gpr(Rm) "," imm(rotate_xtab)
Uxtb                         "uxtb" gpr(Rd) "," gpr(Rm) "," imm(rotate_xtab)
Uxth                         "uxth" gpr(Rd) "," gpr(Rm) "," imm(rotate_xtab)

# ---- Sum of absolute differences, bit field, reverse, count leading zeros

Usad8                        "usad8" gpr(Rd) "," gpr(Rn) "," gpr(Rm)
Usada8                       "usada8" gpr(Rd) "," gpr(Rn) "," gpr(Rm) "," gpr(Ra)
Sbfx                         "sbfx" gpr(Rd) "," gpr(Rn) "," "#" imm(lsb) "," "#" imm(widthm1)
Ubfx                         "ubfx" gpr(Rd) "," gpr(Rn) "," "#" imm(lsb) "," "#" imm(widthm1)
bfc                          "bfc"
bfi                          "bfi"
Clz                          "clz" gpr(Rd) "," gpr(Rm)
Rbit                         "rbit" imm() gpr(Rd) "," gpr(Rm)
Rev                          "rev" gpr(Rd) "," gpr(Rm)
Rev16                        "rev16" gpr(Rd) "," gpr(Rm)
RevSH                        "revsh" gpr(Rd) "," gpr(Rm)

# ---- Wide moves

movw                         "movw"
movt                         "movt"

# ---- Branches

b                            "b" imm(imm24)
bl                           "bl" imm(imm24)
blx_imm_a2                   "blx" imm(imm25)
blx_reg_a1                   "blx<c>" gpr(Rm)
bx_a32                       "bx" gpr(Rm)

# ---- Status registers

Mrs                          "mrs" gpr(Rd) "," psr(R)
MsrImm                       "msr" imm(R) "psr" "_" imm(mask) "," "#" imm(imm12)
MsrReg                       "msr" psr(R) "_" imm(mask) "," "#" gpr(Rn)
Nop                          "nop"
Yield                        "yield"
Wfe                          "wfe"
Wfi                          "wfi"
Sev                          "sev"
Dbg                          "dbg" "#" imm(option)

# ---- Processor state, barriers, exception return

cps                          "cps<effect>" "<iflags>" "," "#" imm(mode)
setend                       "setend" imm(E)
clrex                        "clrex"
dsb                          "dsb" "#" imm(option)
dmb                          "dmb" "#" imm(option)
isb                          "isb" "#" imm(option)
rfe                          "rfe"
srs_a1                       "srs" amode(P,U) imm(W) "," imm(mode)
eret_a1                      "eret" "#" imm()

# ---- Exception generating

Svc                          "svc" "#" imm(imm24)
Hvc                          "hvc" "#" imm(imm16hvc)
bkpt                         "bkpt" "#" imm(imm16bkpt)
Udf                          "udf" imm(imm16)

# ---- Coprocessor

Mcr                          "mcr"
Mrc                          "mrc"
Cdp                          "cdp" imm(coproc) "," imm(opc1) "," cpreg(CRd) "," cpreg(CRn) "," cpreg(CRm) "," imm(opc2)
Mcr2                         "mcr2"
Mrc2                         "mrc2"
Cdp2                         "cdp2" imm(coproc) "," imm(opc1) "," cpreg(CRd) "," cpreg(CRn) "," cpreg(CRm) "," imm(opc2)

# ---- Floating point

vmla_f32                     "vmla.f32" vfp(Vd) "," vfp(Vn) "," vfp(Vm)
vmla_f64                     "vmla.f64" vfp(Vd) "," vfp(Vn) "," vfp(Vm)
vmls_f32                     "vmls.f32" vfp(Vd) "," vfp(Vn) "," vfp(Vm)
vmls_f64                     "vmls.f64" vfp(Vd) "," vfp(Vn) "," vfp(Vm)
vnmls_f32                    "vnmls.f32" vfp(Vd) "," vfp(Vn) "," vfp(Vm)
vnmls_f64                    "vnmls.f64" vfp(Vd) "," vfp(Vn) "," vfp(Vm)
vnmla_f32                    "vnmla.f32" vfp(Vd) "," vfp(Vn) "," vfp(Vm)
vnmla_f64                    "vnmla.f64" vfp(Vd) "," vfp(Vn) "," vfp(Vm)
vmul32                       "vmul.f32" vfp(Vd) "," vfp(Vn) "," vfp(Vm)
vmul64                       "vmul.f64" vfp(Vd) "," vfp(Vn) "," vfp(Vm)
vmmul_f32                    "vnmul.f32" vfp(Vd) "," vfp(Vn) "," vfp(Vm)
vnmul_f64                    "vnmul.f64" vfp(Vd) "," vfp(Vn) "," vfp(Vm)
vadd32                       "vadd.f32" vfp(Vd) "," vfp(Vn) "," vfp(Vm)
vadd64                       "vadd.f64" vfp(Vd) "," vfp(Vn) "," vfp(Vm)
vsub32                       "vsub.f32" vfp(Vd) "," vfp(Vn) "," vfp(Vm)
vsub64                       "vsub.f64" vfp(Vd) "," vfp(Vn) "," vfp(Vm)
vdiv32                       "vdiv.f32" vfp(Vd) "," vfp(Vn) "," vfp(Vm)
vdiv64                       "vdiv.f64" vfp(Vd) "," vfp(Vn) "," vfp(Vm)
vmovreg32_a2                 "vmov.f32" vfp(Vd) "," vfp(Vm)
vmovreg64_a2                 "vmov.f64" vfp(Vd) "," vfp(Vm)
vabs32                       "vabs.f32" vfp(Vd) "," vfp(Vm)
vabs64                       "vabs.f64" vfp(Vd) "," vfp(Vm)
vneg32                       "vneg.f32" vfp(Vd) "," vfp(Vm)
vneg64                       "vneg.f64" vfp(Vd) "," vfp(Vm)
vsqrt32                      "vsqrt.f32" vfp(Vd) "," vfp(Vm)
vsqrt64                      "vsqrt.f64" vfp(Vd) "," vfp(Vm)
vcmp32                       "vcmp.f32" vfp(Vd) "," vfp(Vm)
vcmp64                       "vcmp.f64" vfp(Vd) "," vfp(Vm)
vcmpe32                      "vcmpe.f32" vfp(Vd) "," vfp(Vm)
vcmpe64                      "vcmpe.f64" vfp(Vd) "," vfp(Vm)
vcmpz32                      "vcmp.f32" vfp(Vd) "," "#0.0"
vcmpz64                      "vcmp.f64" vfp(Vd) "," "#0.0"
vcmpze32                     "vcmpe.f32" vfp(Vd) "," "#0.0"
vcmpze64                     "vcmpe.f64" vfp(Vd) "," "#0.0"
vcvt32to64                   "vcvt.f64.f32" vfp(Vd) "," vfp(Vm)
vcvt64to32                   "vcvt.f32.f64" vfp(Vd) "," vfp(Vm)
vcvt_f32_u32                 "vcvt.f32.u32" vfp(Vd) "," vfp(Vm)
vcvt_f64_u32                 "vcvt.f64.u32" vfp(Vd) "," vfp(Vm)
vcvt_f32_s32                 "vcvt.f32.s32" vfp(Vd) "," vfp(Vm)
vcvt_f64_s32                 "vcvt.f64.s32" vfp(Vd) "," vfp(Vm)
vcvtr_u32_f32                "vcvtr.u32.f32" vfp(Vd) "," vfp(Vm)
vcvtr_u32_f64                "vcvtr.u32.f64" vfp(Vd) "," vfp(Vm)
vcvt_u32_f32                 "vcvt.u32.f32" vfp(Vd) "," vfp(Vm)
vcvt_u32_f64                 "vcvt.u32.f64" vfp(Vd) "," vfp(Vm)
vcvtr_s32_f32                "vcvtr.s32.f32" vfp(Vd) "," vfp(Vm)
vcvtr_s32_f64                "vcvtr.s32.f64" vfp(Vd) "," vfp(Vm)
vcvt_s32_f32                 "vcvt.s32.f32" vfp(Vd) "," vfp(Vm)
vcvt_s32_f64                 "vcvt.s32.f64" vfp(Vd) "," vfp(Vm)
vmov_imm_a2                  "vmov.f32" vfp(Vd) "," imm(imm4h,imm4l)
vmov_imm_a1                  "vmov.f64" vfp(Vd) "," imm(imm4h,imm4l)
vldm_u_a1                    "vldm.f64"
vldm_u_a2                    "vldm.f32"
vldm_uw_a1                   "vldm.f64"
vldm_uw_a2                   "vldm.f32"
vldm_pw_a1                   "vldm.f64"
vldm_pw_a2                   "vldm.f32"
vstm_u_a1                    "vstm.f64"
vstm_u_a2                    "vstm.f32"
vstm_uw_a1                   "vstm.f64"
vstm_uw_a2                   "vstm.f32"
vstm_pw_a1                   "vstm.f64"
vstm_pw_a2                   "vstm.f32"
vpop_a1                      "vpop.f64" "[" vfp(Vd) "," imm(imm8) "]"
vpop_a2                      "vpop.f32" "[" vfp(Vd) "," imm(imm8) "]"
vpush_a1                     "vpush.f64" "[" vfp(Vd) "," imm(imm8) "]"
vpush_a2                     "vpush.f32" "[" vfp(Vd) "," imm(imm8) "]"
vldr_a1                      "vldr.64" vfp(Vd) "," "[" gpr(Rn) "," "0" "," imm(imm8) "]"
vldr_a2                      "vldr.32" vfp(Vd) "," "[" gpr(Rn) "," "0" "," imm(imm8) "]"
vldr_u_a1                    "vldr.64" vfp(Vd) "," "[" gpr(Rn) "," "1" "," imm(imm8) "]"
vldr_u_a2                    "vldr.32" vfp(Vd) "," "[" gpr(Rn) "," "1" "," imm(imm8) "]"
vstr_a1                      "vstr.64" vfp(Vd) "," "[" gpr(Rn) "," imm(u) "," imm(imm8) "]"
vstr_a2                      "vstr.32" vfp(Vd) "," "[" gpr(Rn) "," imm(u) "," imm(imm8) "]"
vmrs_a1                      "vmrs" gpr(Rt) "," fpsys(reg)
vmsr_a1                      "vmsr" fpsys(reg) "," gpr(Rt)
VMovARMCoreSinglePrec        "vmov" imm(op) gpr(Rt) "," vfp(Vn)
VMovARMCoreTwoSinglePrec     "vmov" imm(op) gpr(Rt) "," gpr(Rt2) "," vfp(Vm)
VMovTwoARMCoreTwoSinglePrec  "vmov" imm(op) gpr(Rt) "," gpr(Rt2) "," vfp(Vm)
VMovARMCoreScalar            "vmov" vfp(Vd) "[" "]" "," gpr(Rt)
VMovScalarARMCore            "vmov" imm(u) gpr(Rt) "," vfp(Vn) "[" "]"
