.class public k/AfterFinalOverride
.super k/FinalOverride
