.class public k/SubOfFinal
.super k/FinalClass
