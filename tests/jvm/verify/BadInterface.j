; An interface whose superclass is not java/lang/Object.
.interface public abstract v/BadInterface
.super java/lang/Number
