.class public k/ImplementsClass
.super java/lang/Object
.implements k/FinalBase
