.class public final k/FinalClass
.super java/lang/Object
